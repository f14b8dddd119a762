#include "shell/display_texts.h"
