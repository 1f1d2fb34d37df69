#pragma once
// A twin of ArabicAutoUpdateText placed in scenes: like ArabicAutoUpdateRichText, and it schedules
// its fix without asking whether its object is active.
//
// Errors: as ArabicAutoUpdateText.
#include "presentation/ArabicAutoUpdateText.h"

class ArabicMultilineText : public ArabicAutoFixer {
public:
    ArabicMultilineText() : ArabicAutoFixer({false, true, true}) {}
};
