/*
 * Builds, reads, writes and removes a desktop autostart entry. Text for the file comes from
 * execValue() and contents(), and writeAtomically() puts it in place by filling a temporary file
 * beside the target and renaming it. Functions that touch the disk report failure as the system's
 * error text with a path, and an empty optional means success; for execValue() alone, an empty
 * optional means the path was refused.
 */
#include "autostart_entry.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace AutostartEntry {
namespace {

QString osText(int error, const QString& path) {
  return QStringLiteral("%1 (%2)").arg(QString::fromLocal8Bit(std::strerror(error)), path);
}

bool hasControl(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// Creates missing parents first by calling itself on the part before the last slash, and stops at
// the first folder that exists. A path that exists but is no folder fails with ENOTDIR.
std::optional<QString> makeFolders(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return osText(ENOTDIR, folder);
  }
  const int slash = folder.lastIndexOf(QLatin1Char('/'));
  if (slash > 0)
    if (auto failure = makeFolders(folder.left(slash))) return failure;
  // EEXIST is accepted because another process may create the folder between the stat and this
  // call.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return osText(errno, folder);
  return std::nullopt;
}

// write() may take only part of the data, so the loop goes on from the bytes already done. On
// false, errno still holds the reason for the caller.
bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

// For the path /opt/a$b%c the loop gives "/opt/a\$b%%c" with its quotes, and the final replace
// doubles the backslash: "/opt/a\\$b%%c". A backslash in the path itself ends up as four.
std::optional<QString> execValue(const QString& path) {
  if (path.isEmpty() || hasControl(path)) return std::nullopt;
  QString quoted = QStringLiteral("\"");
  for (const QChar c : path) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  quoted += QLatin1Char('"');
  // The string-value escaping is undone before the quoting rule is read.
  quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  return quoted;
}

// Control characters in the name become spaces, so a line break in it cannot start a new key. The
// exec text goes in unchanged and must already be escaped by execValue().
QString contents(const QString& name, const QString& exec) {
  QString safeName = name;
  for (QChar& c : safeName)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  safeName.replace(QLatin1String("\\"), QLatin1String("\\\\"));
  // Both values are filled in by one arg() call, so a %2 inside the name is kept as text.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=%1\n"
             "Exec=%2\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(safeName, exec);
}

// Absence of a disabling key counts as enabled, so an entry with neither key returns true.
bool isEnabled(const QString& file) {
  const QFileInfo info(file);
  if (!info.isFile()) return false;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return false;
  // An entry is a few lines; a huge file is read only as far as it matters.
  const QByteArray bytes = in.read(1 << 16);
  bool inMainGroup = false;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inMainGroup) continue;
    const int eq = line.indexOf('=');
    if (eq < 0) continue;
    const QByteArray key = line.left(eq).trimmed();
    const QByteArray value = line.mid(eq + 1).trimmed();
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

std::optional<QString> writeAtomically(const QString& file, const QByteArray& bytes) {
  const QString folder = QFileInfo(file).absolutePath();
  if (auto failure = makeFolders(folder)) return failure;

  mode_t mode = 0644;
  struct stat st {};
  // An existing file keeps its permission bits when it is replaced; a new one gets 0644.
  if (::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

  QString temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = QStringLiteral("%1/.%2.%3.tmp")
               .arg(folder, QFileInfo(file).fileName())
               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // O_EXCL refuses a name already in use, and the loop then tries another random one, up to 16
    // times. Any other error ends at once.
    fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return osText(errno, folder);
  }
  if (fd < 0) return osText(EEXIST, temp);

  const QByteArray tempPath = QFile::encodeName(temp);
  int error = 0;
  // The data is flushed before the rename, so the final name is not given to content still waiting
  // to be written. The error is saved at once because close() may change errno.
  if (!writeAll(fd, bytes) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tempPath.constData(), QFile::encodeName(file).constData()) != 0) {
    ::unlink(tempPath.constData());
    return osText(errno, file);
  }
  if (error != 0) {
    ::unlink(tempPath.constData());
    return osText(error, temp);
  }
  return std::nullopt;
}

std::optional<QString> remove(const QString& file) {
  if (::unlink(QFile::encodeName(file).constData()) != 0 && errno != ENOENT) return osText(errno, file);
  return std::nullopt;
}

}  // namespace AutostartEntry
