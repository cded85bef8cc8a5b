#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The LM Studio part of the settings window's AI tab without its widgets:
// the model list last read from the server, the tab's one status line and
// whether a request or an `lms` run is under way. The server and the tool
// are reached off the main thread; each result comes back as a queued call
// to this object (dropped once it is gone), so the main thread never waits.
// Main thread only.
class SorvoLMStudioControls : public QObject {
  Q_OBJECT

 public:
  // `endpoint` gives the stored server address; it is read when a refresh
  // starts and, for a tool run, only after the tool has finished.
  explicit SorvoLMStudioControls(std::function<std::string()> endpoint, QObject* parent = nullptr);

  const std::vector<std::string>& models() const { return models_; }
  const QString& message() const { return message_; }
  bool busy() const { return busy_; }

  // Reloads the model list; a failure keeps the previous list.
  void refresh();
  // Runs the `lms` tool with `arguments` (an argv array, never a shell
  // line), then reloads the model list. Without the tool only the message
  // changes.
  void command(const std::vector<std::string>& arguments);
  // "Start local server": the server on this machine's loopback address.
  void startServer() { command(startServerArguments()); }
  // "Load selected model": refuses an empty identifier and one that would
  // read as an option of the tool.
  void loadModel(const std::string& identifier);

  static std::vector<std::string> startServerArguments();
  static std::vector<std::string> loadArguments(const std::string& identifier);

  // How long one tool run may take, in seconds; tests shorten it.
  void setToolTimeout(double seconds) { toolTimeout_ = seconds; }

 signals:
  // Any of models, message or busy changed.
  void changed();

 private:
  void listModels(bool afterCommand);
  void finish(QString message);

  std::function<std::string()> endpoint_;
  std::vector<std::string> models_;
  QString message_;
  bool busy_ = false;
  double toolTimeout_;
};

// The `lms` tool: the first one on the search path (as the AI tools are
// found), else ".lmstudio/bin/lms" under the home folder when that is an
// executable file; none otherwise.
std::optional<std::string> sorvoLMSTool();

// "CLI found" for a command-line provider: a typed path counts as found
// without any test of the file; otherwise the search for `name` decides.
bool sorvoCLIFound(const std::string& name, const std::string& pathOverride);
