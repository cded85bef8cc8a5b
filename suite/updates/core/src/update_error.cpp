/*
 * Supplies the constructor that fills in the updater's own error domain.
 */
#include "tarvik_updater/update_error.h"

UpdaterError::UpdaterError(int errorCode, const std::string& description)
    : UpdaterError(std::string(kUpdaterErrorDomain), errorCode, description) {}
