#ifndef CITATIONRUN_H
#define CITATIONRUN_H

#include "makerefrun.h"

// Numbers the citations of a run whose marks are read, as the run does before it writes
// them.
inline void numberCitations(MakeRefRun& run)
{
    run.dataModels.resize(run.dataFileNames.size());
    run.citationByNumber = true;
    run.recordTable = run.sortRecordPosition();
    run.citePositions = run.alignCitations();
}

#endif
