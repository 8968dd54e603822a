#pragma once

class DataModel;

// Walks the data file from the record after `current` (wrapping round) to the next record
// of the group shown in row `groupRow` of the format table, in the alphabetical or the
// non-alphabetical language. Returns that record, or 0 when no other record belongs to it.
int nextRecordOfGroup(DataModel* model, int groupRow, bool alphabetical, int current);
