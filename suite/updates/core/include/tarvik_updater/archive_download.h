#pragma once

#include <filesystem>
#include <stop_token>

#include "tarvik_updater/appcast.h"
#include "tarvik_updater/https_fetch.h"
#include "tarvik_updater/signature.h"

namespace ArchiveDownload {

// Fetches the item's archive into a new file in `cacheFolder` (mode 0600)
// and checks, before anything reads it, that it is exactly as long as
// announced and carries the maker's signature. Returns the file; the
// caller removes it when done. Every failure removes the file and throws
// UpdaterError (downloadFailed, archiveLengthInvalid,
// archiveSignatureInvalid or installationCanceled).
std::filesystem::path fetch(const AppcastItem& item, const UpdateSignature::PublicKey& key,
                            const std::filesystem::path& cacheFolder, const HttpsFetch::Options& options,
                            std::stop_token stop, const HttpsFetch::Progress& progress);

}  // namespace ArchiveDownload
