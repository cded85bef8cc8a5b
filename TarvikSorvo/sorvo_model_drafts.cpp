// Creating, opening, saving and removing pipelines, and the draft edits that
// need a file dialog.
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "background_task.h"
#include "sorvo/file_io.h"
#include "sorvo/fingerprint.h"
#include "sorvo/text.h"
#include "sorvo_model.h"

namespace {

// With the rules in example(), the canceled order 004 is filtered out and the paid rows sum to
// 24.50 + 35.50 = 60 for East and 90 for West.
constexpr std::string_view kExampleOrders =
    "order_id,region,status,amount\n"
    "001,East,paid,24.50\n"
    "002,East,paid,35.50\n"
    "003,West,paid,90\n"
    "004,West,canceled,100";

// The result points into the vector of `library`, so it dies when that library is replaced.
// Callers use it or copy from it before the next persist(). An unknown id gives null.
const SorvoPipeline* findPipeline(const SorvoLibrary& library, const SorvoUUID& id) {
  for (const auto& pipeline : library.pipelines) {
    if (pipeline.id == id) return &pipeline;
  }
  return nullptr;
}

// Writes a new file; never replaces one that exists.
void writeNewFile(const std::filesystem::path& path, std::string_view bytes) {
  // O_EXCL together with O_CREAT makes the open fail when the path already exists, so the check
  // and the creation are one step.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path.string());
  std::size_t written = 0;
  while (written < bytes.size()) {
    // write() may take fewer bytes than offered, so each pass continues after the bytes already
    // written. A call interrupted by a signal is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close() and unlink() may overwrite errno, so the cause of the failed write is kept first.
      // The half-written file is removed before the exception leaves.
      const int error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      throw std::system_error(error, std::generic_category(), path.string());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category(), path.string());
}

SorvoSource newFileSource() {
  SorvoSource source;
  source.kind = SorvoSourceKind::file;
  source.format = SorvoFormat::csv;
  // Each new source gets its own random credential id, the key under which its bearer token is
  // looked up, so two pipelines do not share a token.
  source.credentialID = SorvoUUID::random().text();
  return source;
}

SorvoRule exampleRule(SorvoOperation operation, std::string column, std::string value = {},
                      std::string output = {}, std::vector<std::string> groupBy = {},
                      SorvoAggregate aggregate = SorvoAggregate::count) {
  return SorvoRule::make(operation, std::move(column), std::move(value), std::move(output), {}, std::move(groupBy),
                         SorvoComparison::equals, aggregate, true);
}

}  // namespace

// True means the draft can be left without loss, not that something was written: no draft at all
// also counts. create(), select(), example() and the end of a shutdown treat false as a veto or
// report it onward.
bool SorvoModel::saveDraft() {
  if (!draft_) return true;
  // Nothing can be written while read-only; a draft that matches its saved
  // copy loses nothing, so it counts as saved (quitting and switching
  // pipelines go ahead).
  if (readOnly_) return !hasUnsavedDraft();
  const SorvoPipeline* saved = findPipeline(library_, draft_->id);
  // finishRun() will write the history and perhaps the schedule of this pipeline, so no edit is
  // saved under a run. A draft equal in fingerprint, name and schedule has nothing to save and
  // passes.
  if (running_.count(draft_->id)) {
    if (saved && saved->fingerprint() == draft_->fingerprint() && saved->name == draft_->name &&
        saved->schedule == draft_->schedule) {
      return true;
    }
    setFailure(QStringLiteral("Wait for this run to finish before saving changes."));
    return false;
  }
  SorvoPipeline copy = *draft_;
  const std::string_view trimmed = SorvoText::trim(copy.name);
  // `trimmed` is a view into copy.name, so the result is built as a separate string before
  // copy.name is assigned. The cut counts graphemes, so a character made of several code points is
  // not split at the limit of 100. A name of spaces alone becomes "Untitled pipeline".
  std::string name(SorvoText::graphemePrefix(trimmed, 100));
  copy.name = name.empty() ? std::string("Untitled pipeline") : name;
  // Runs are recorded in the library, so its history wins over whatever the draft carries.
  if (saved) copy.history = saved->history;
  // A slot exists only for a validated pipeline with a schedule. It is kept when the schedule is
  // the saved one: with a slot at 14:00, a rename at 13:50 leaves 14:00 in place. A changed
  // schedule, a missing slot or a first save computes a new one from now.
  if (!copy.isValidated() || copy.schedule.isManual()) {
    copy.nextRun.reset();
  } else if (!(copy.nextRun && saved && saved->schedule == copy.schedule)) {
    copy.nextRun = copy.schedule.next(now(), environment_.calendar);
  }
  // The change is made on a copy of the library, so a refused save leaves both `library_` and the
  // draft untouched.
  SorvoLibrary next = library_;
  bool replaced = false;
  for (auto& pipeline : next.pipelines) {
    if (pipeline.id == copy.id) {
      pipeline = copy;
      replaced = true;
      break;
    }
  }
  if (!replaced) next.pipelines.insert(next.pipelines.begin(), copy);
  if (!persist(std::move(next))) return false;
  // The draft takes over the trimmed name, history and slot that were just saved, so both sides
  // agree again.
  setDraftValue(std::move(copy));
  setNotice(QStringLiteral("Saved"));
  return true;
}

void SorvoModel::openDraft(std::optional<SorvoPipeline> pipeline) {
  setDraftValue(std::move(pipeline));
  setPreviewValue(nullptr);
  setProposalValue(nullptr, {});
}

bool SorvoModel::addAndOpen(SorvoPipeline pipeline) {
  SorvoLibrary next = library_;
  next.pipelines.insert(next.pipelines.begin(), pipeline);
  // Saving comes before opening: after a refusal the old draft, its preview and its proposal are
  // all still there.
  if (!persist(std::move(next))) return false;
  openDraft(std::move(pipeline));
  return true;
}

void SorvoModel::create() {
  if (readOnly_ || working_ || aiWorking_) return;
  if (draft_ && !saveDraft()) return;
  if (!addAndOpen(SorvoPipeline("Untitled pipeline", newFileSource(), ""))) return;
  // This also clears the "Saved" that saveDraft() has just set for the previous draft.
  setNotice(QString());
}

void SorvoModel::select(std::optional<SorvoUUID> id) {
  if (working_ || aiWorking_) return;
  if (draft_ && !saveDraft()) return;
  // The lookup comes after saveDraft(), which may have replaced `library_`. An id that is not in
  // the library opens nothing, just like no id.
  std::optional<SorvoPipeline> chosen;
  if (id) {
    if (const SorvoPipeline* found = findPipeline(library_, *id)) chosen = *found;
  }
  openDraft(std::move(chosen));
  setNotice(QString());
}

void SorvoModel::remove(SorvoUUID id) {
  // A running pipeline stays, so that finishRun() still finds the record it has to complete.
  if (running_.count(id)) return;
  SorvoLibrary next = library_;
  std::erase_if(next.pipelines, [&](const SorvoPipeline& p) { return p.id == id; });
  if (!persist(std::move(next))) return;
  if (draft_ && draft_->id == id) {
    setDraftValue(std::nullopt);
    setPreviewValue(nullptr);
  }
}

void SorvoModel::chooseSourceKind(SorvoSourceKind kind) {
  // Choosing the current kind again must not wipe the location and table below.
  if (draft_ && draft_->source.kind == kind) return;
  if (draft_) {
    SorvoSource& source = draft_->source;
    source.kind = kind;
    // Location, table and array key only make sense for the old kind. The credential id is kept.
    // HTTP starts out as JSON, the other kinds as CSV.
    source.location.clear();
    source.table.clear();
    source.arrayKey.clear();
    source.format = kind == SorvoSourceKind::http ? SorvoFormat::json : SorvoFormat::csv;
    emit draftChanged();
  }
  setPreviewValue(nullptr);
  previewSource_.reset();
  setProposalValue(nullptr, {});
}

void SorvoModel::example() {
  const std::filesystem::path folder = store_.root() / "Examples";
  std::filesystem::path file;
  try {
    SorvoFiles::makeFolders(folder, 0755);
    // The random part gives each call its own file, so earlier examples and their data stay as
    // they are.
    file = folder / ("orders-" + SorvoUUID::random().text() + ".csv");
    writeNewFile(file, kExampleOrders);
  } catch (const std::exception& e) {
    setFailure(QString::fromStdString(e.what()));
    return;
  }
  SorvoSource source = newFileSource();
  source.location = file.string();
  SorvoPipeline pipeline("Sales by region", source, (folder / "Results").string());
  pipeline.rules = {
      exampleRule(SorvoOperation::filter, "status", "paid"),
      exampleRule(SorvoOperation::number, "amount"),
      exampleRule(SorvoOperation::aggregate, "amount", {}, "sales", {"region"}, SorvoAggregate::sum),
  };
  if (draft_ && !saveDraft()) return;
  if (!addAndOpen(std::move(pipeline))) return;
  setNotice(QStringLiteral("Example data only. Preview it to inspect the result."));
}

void SorvoModel::pickFile() {
  auto* dialog = new QFileDialog(dialogParent_);
  dialog->setObjectName(QStringLiteral("sourceFileDialog"));
  // open() returns at once and the dialog deletes itself when closed, so nothing here keeps a
  // pointer to it. fileSelected comes only when the user accepts; a canceled dialog changes
  // nothing.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  connect(dialog, &QFileDialog::fileSelected, this, &SorvoModel::applyPickedFile);
  dialog->open();
}

void SorvoModel::pickDestination() {
  auto* dialog = new QFileDialog(dialogParent_);
  dialog->setObjectName(QStringLiteral("destinationDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  // Qt's dialog has no message line; the title carries it.
  dialog->setWindowTitle(QStringLiteral("Each run creates a new result folder here. Existing files are preserved."));
  connect(dialog, &QFileDialog::fileSelected, this, &SorvoModel::applyPickedDestination);
  dialog->open();
}

void SorvoModel::applyPickedFile(const QString& path) {
  if (!draft_ || path.isEmpty()) return;
  draft_->source.location = path.toStdString();
  if (draft_->source.kind == SorvoSourceKind::sqlite) {
    emit draftChanged();
    // The listing opens the database and may be slow; it runs off the main
    // thread and is applied only if the source did not change meanwhile.
    const SorvoUUID id = draft_->id;
    // The source is captured with the new location already in it. If the user picks file A and
    // then file B, the listing of A finds B in the draft and finishTableListing() drops it.
    const SorvoSource source = draft_->source;
    auto list = environment_.work.sqliteTables;
    sorvoRunInBackground<std::vector<std::string>>(
        this, [list, location = source.location] { return list(location); },
        [this, id, source](SorvoTaskResult<std::vector<std::string>> result) {
          finishTableListing(id, source, std::move(result.value), result.error);
        });
    return;
  }
  // Only the last suffix counts, in any letter case: "Data.TSV" is read as TSV, while "orders.txt"
  // and a name without a suffix fall back to CSV.
  const std::string suffix = QFileInfo(path).suffix().toLower().toStdString();
  draft_->source.format = suffix == "json" ? SorvoFormat::json : suffix == "tsv" ? SorvoFormat::tsv : SorvoFormat::csv;
  emit draftChanged();
}

void SorvoModel::finishTableListing(const SorvoUUID& draftID, const SorvoSource& source,
                                    std::optional<std::vector<std::string>> tables, const std::string& error) {
  if (!draft_ || draft_->id != draftID || !(draft_->source == source)) return;
  if (!tables) {
    setFailure(QString::fromStdString(error));
    return;
  }
  // The first table is preselected; a database without tables leaves the name empty.
  draft_->source.table = tables->empty() ? std::string() : tables->front();
  emit draftChanged();
}

void SorvoModel::applyPickedDestination(const QString& path) {
  if (!draft_) return;
  draft_->destination = path.toStdString();
  emit draftChanged();
}
