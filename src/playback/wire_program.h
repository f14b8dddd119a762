// The program number a part's program text is sent as.
#pragma once

#include "document/theme_document.h"

// Any thread. The program number sent for a program text: the text's number less one.
int WireProgram(const FieldText& text);
