#pragma once
// A twin of ArabicAutoUpdateText placed in scenes: its source label turns transparent white at
// start, and outside Arabic an input field's labels go back to the recorded alignment.
//
// Errors: as ArabicAutoUpdateText.
#include "presentation/ArabicAutoUpdateText.h"

class ArabicAutoUpdateRichText : public ArabicAutoFixer {
public:
    ArabicAutoUpdateRichText() : ArabicAutoFixer({true, true, true}) {}
};
