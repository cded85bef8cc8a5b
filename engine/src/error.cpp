/*
 * Defines the three exception destructors out of line, giving each one definition here.
 */
#include "sorvo/error.h"

SorvoError::~SorvoError() = default;
SorvoCancelled::~SorvoCancelled() = default;
SorvoSystemError::~SorvoSystemError() = default;
