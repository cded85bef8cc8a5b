/*
 * Runs the slow work behind the local AI controls on background tasks and turns each outcome into
 * a model list, a status message and a busy flag. A refresh goes straight to listModels, while a
 * tool command runs first and goes there only if it succeeds. Both paths end in finish, which
 * clears the flag. Overlap is held off by the settings tab, which disables its command buttons
 * while busy() is true.
 */
#include "Settings/lm_studio_controls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "background_task.h"
#include "sorvo/lm_studio_client.h"
#include "sorvo/planning_request.h"
#include "sorvo/process.h"

namespace {

// Both tool commands start and load at most what the user asked for; the
// server is bound to loopback only, never to every interface.
constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kServerPort = "1234";

}  // namespace

SorvoLMStudioControls::SorvoLMStudioControls(std::function<std::string()> endpoint, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), toolTimeout_(SorvoAI::toolTimeout) {}

std::vector<std::string> SorvoLMStudioControls::startServerArguments() {
  return {"server", "start", "--port", kServerPort, "--bind", kLoopback};
}

std::vector<std::string> SorvoLMStudioControls::loadArguments(const std::string& identifier) {
  return {"load", identifier, "--context-length", "8192", "-y"};
}

void SorvoLMStudioControls::refresh() {
  busy_ = true;
  emit changed();
  listModels(false);
}

void SorvoLMStudioControls::loadModel(const std::string& identifier) {
  // An identifier beginning with "-" would be read by the tool as an
  // option, not as the model to load.
  if (identifier.empty() || identifier.front() == '-') {
    message_ = QStringLiteral("Choose a model identifier first.");
    emit changed();
    return;
  }
  command(loadArguments(identifier));
}

void SorvoLMStudioControls::command(const std::vector<std::string>& arguments) {
  const std::optional<std::string> tool = sorvoLMSTool();
  // Nothing has started yet, so busy_ is left as it was and only the message is announced.
  if (!tool) {
    message_ = QStringLiteral("Open LM Studio and enable its local server in Developer settings.");
    emit changed();
    return;
  }
  busy_ = true;
  message_ = QStringLiteral("Preparing local AI…");
  emit changed();
  // Copied here so that the background task works on its own values and does not read this
  // object's members.
  const double timeout = toolTimeout_;
  sorvoRunInBackground<bool>(
      this,
      [tool = *tool, arguments, timeout] {
        SorvoProcess::run(tool, arguments, "", timeout, SorvoAI::toolOutputLimit);
        return true;  // the tool's output is not used
      },
      [this](SorvoTaskResult<bool> result) {
        // No value means the run failed, and the model list is not requested. On success busy_
        // stays set until listModels finishes.
        if (!result.value) {
          finish(QString::fromStdString(result.error));
          return;
        }
        listModels(true);
      });
}

void SorvoLMStudioControls::listModels(bool afterCommand) {
  sorvoRunInBackground<std::vector<std::string>>(
      this, [endpoint = endpoint_()] { return SorvoAI::models(endpoint); },
      [this, afterCommand](SorvoTaskResult<std::vector<std::string>> result) {
        if (!result.value) {
          const QString error = QString::fromStdString(result.error);
          finish(afterCommand ? error : QStringLiteral("Start LM Studio's local server, then refresh. ") + error);
          return;
        }
        models_ = std::move(*result.value);
        if (afterCommand) {
          finish(QStringLiteral("Local AI is ready."));
        } else if (models_.empty()) {
          finish(QStringLiteral("No language models available. Load an installed model in LM Studio."));
        } else {
          finish(QStringLiteral("Found %1 models.").arg(models_.size()));
        }
      });
}

// Sets both members before the single signal, so a listener never sees the final message with the
// busy state still on.
void SorvoLMStudioControls::finish(QString message) {
  message_ = std::move(message);
  busy_ = false;
  emit changed();
}

std::optional<std::string> sorvoLMSTool() {
  if (auto found = SorvoAI::executable("lms")) return found;
  const char* home = std::getenv("HOME");
  // An empty HOME would otherwise produce "/.lmstudio/bin/lms" at the root of the file system.
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  const std::string path = std::string(home) + "/.lmstudio/bin/lms";
  struct stat info {};
  // access() alone would accept a searchable directory, hence the regular-file test. stat()
  // follows symbolic links, so a link to an executable file counts.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return std::nullopt;
  }
  return path;
}

bool sorvoCLIFound(const std::string& name, const std::string& pathOverride) {
  return !pathOverride.empty() || SorvoAI::executable(name).has_value();
}
