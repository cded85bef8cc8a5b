#pragma once

#include <optional>

#include <QString>

// The XDG autostart entry of one application: reading whether it is on,
// writing it atomically and removing it. Internal to the kit.
namespace AutostartEntry {

// The Exec value that starts exactly the program at `path`, quoted by the
// Desktop Entry rules (the argument in double quotes with `"`, `` ` ``, `$`
// and `\` escaped, `%` doubled, then the string-value escaping of `\`).
// Nothing for a path that holds a control character, which no entry can
// carry.
std::optional<QString> execValue(const QString& path);

// The whole file for `name` starting `execValue`.
QString contents(const QString& name, const QString& execValue);

// True when `file` is a regular file whose [Desktop Entry] group neither
// sets Hidden=true nor X-GNOME-Autostart-enabled=false.
bool isEnabled(const QString& file);

// Writes `bytes` to `file` through a temp file in the same folder and a
// rename, creating the folder (mode 0700) when missing. On failure the
// target is untouched, no temp file is left, and the OS's text with the
// path is returned; nothing on success.
std::optional<QString> writeAtomically(const QString& file, const QByteArray& bytes);

// Removes `file`; a missing file is no failure. The OS's text on failure.
std::optional<QString> remove(const QString& file);

}  // namespace AutostartEntry
