#pragma once
// Reading and writing user source files, without widgets. Every failure is an exception
// whose what() is the text shown to the user: FileIOError when a file cannot be read or
// written (the file on disk is then as it was), EncodeError when the text does not fit the
// file's encoding (raised before the file is touched).
//   fileencoding.h  the encoding of a file's bytes, and encoding text back
//   linestyle.h     line endings, indentation and trailing blanks
//   documenttext.h  a file's text in a text document and back
//   atomicfile.h    reading a file, and replacing one without losing it

#include "core/editor/atomicfile.h"
#include "core/editor/documenttext.h"
#include "core/editor/fileencoding.h"
#include "core/editor/linestyle.h"
