#pragma once

class QString;

// Hands a document to the desktop, which opens it with the program it
// associates with the file's type. A bare name is taken in the current working
// directory at the time of the call (not the program's folder); when that
// directory has been deleted meanwhile, nothing is opened. Returns at
// once; whether a program starts, or the file exists, is not reported: the
// desktop tells the user about its own failures.
void openDocument(const QString& fileName);
