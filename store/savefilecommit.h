#ifndef SAVEFILECOMMIT_H
#define SAVEFILECOMMIT_H

class QSaveFile;

// Commits file only when every byte written to it reached the disk. QSaveFile::commit()
// alone puts the new file in place even when the bytes still in its write buffer could
// not be written (a full disk), leaving a cut-off file where the old one was. On failure
// the new file is dropped and the old one stays whole.
bool commitSaveFile(QSaveFile& file);

#endif
