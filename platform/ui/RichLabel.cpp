/*
 * Recomputes the displayed text from the raw text on every call.
 */
#include "platform/ui/RichLabel.h"

#include "platform/ui/RichMarkup.h"

namespace qb {

std::string RichLabel::parsedText() const { return stripMarkup(text()); }

}  // namespace qb
