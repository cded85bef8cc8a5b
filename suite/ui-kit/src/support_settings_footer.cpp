#include "tarvik_ui/support_settings_footer.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "tarvik_ui/feedback.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/window_chrome.h"

namespace {

QLabel* paragraph(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

QFont smallFont(QFont font) {
  font.setPointSizeF(font.pointSizeF() * 0.9);
  return font;
}

}  // namespace

QUrl SupportSettingsFooter::privacyAddress(const QString& text) {
  // The scheme is checked on the text as given: QUrl lower-cases it.
  if (!text.startsWith(QLatin1String("https://"))) return {};
  const QUrl url(text, QUrl::StrictMode);
  if ( !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
      !url.userInfo().isEmpty())
    return {};
  return url;
}

SupportSettingsFooter::SupportSettingsFooter(TarvikSignals& front, QWidget* parent)
    : QWidget(parent), front_(front) {
  setFont(smallFont(font()));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);
  stack->addWidget(new FeedbackMenuItems(front_, this));

  auto* consent = new QHBoxLayout;
  auto* switches = new QVBoxLayout;
  switches->setSpacing(6);
  usage_ = new QCheckBox(QStringLiteral("Share usage statistics"), this);
  usage_->setObjectName(QStringLiteral("shareUsageToggle"));
  city_ = new QCheckBox(QStringLiteral("Include approximate city"), this);
  city_->setObjectName(QStringLiteral("includeCityToggle"));
  for (QCheckBox* box : {usage_, city_}) {
    box->setForegroundRole(QPalette::PlaceholderText);
    tarvikControlFocus(box);
    switches->addWidget(box);
  }
  consent->addLayout(switches);
  consent->addSpacing(8);
  consent->addStretch(1);
  info_ = new QToolButton(this);
  info_->setObjectName(QStringLiteral("privacyInfoButton"));
  info_->setIcon(QIcon::fromTheme(QStringLiteral("dialog-information"),
                                  style()->standardIcon(QStyle::SP_MessageBoxInformation)));
  info_->setAutoRaise(true);
  info_->setAccessibleName(QStringLiteral("About usage statistics and privacy"));
  info_->setToolTip(QStringLiteral("Usage statistics and privacy"));
  tarvikControlFocus(info_);
  consent->addWidget(info_, 0, Qt::AlignTop);
  stack->addLayout(consent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  connect(usage_, &QCheckBox::clicked, this, [this](bool on) { front_.setEnabled(on); });
  connect(city_, &QCheckBox::clicked, this, [this](bool on) { front_.setLocationEnabled(on); });
  connect(info_, &QToolButton::clicked, this, &SupportSettingsFooter::showPrivacyDetails);
  connect(&front_, &TarvikSignals::enabledChanged, this, &SupportSettingsFooter::render);
  connect(&front_, &TarvikSignals::locationEnabledChanged, this, &SupportSettingsFooter::render);
  render();
}

void SupportSettingsFooter::render() {
  const bool configured = front_.configured();
  usage_->setChecked(front_.enabled());
  city_->setChecked(front_.locationEnabled());
  usage_->setEnabled(configured);
  city_->setEnabled(configured && front_.enabled());
}

void SupportSettingsFooter::showPrivacyDetails() {
  if (!privacyDetails_) {
    privacyDetails_ = new QFrame(this, Qt::Popup);
    privacyDetails_->setObjectName(QStringLiteral("privacyDetails"));
    privacyDetails_->setFrameShape(QFrame::StyledPanel);
    privacyDetails_->setFixedWidth(330);
    auto* content = new QVBoxLayout(privacyDetails_);
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(10);
    auto* title = paragraph(QStringLiteral("Usage & privacy"), privacyDetails_);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    content->addWidget(title);
    content->addWidget(paragraph(
        QStringLiteral("Usage statistics and approximate city are enabled by default. Your choices are saved "
                       "independently in each app and preserved across updates."),
        privacyDetails_));
    content->addWidget(paragraph(
        QStringLiteral("Usage includes feature names, app and Linux versions, architecture, memory class and a "
                       "random installation identifier. No account, files, audio, text, clipboard or terminal "
                       "content is collected. Turning it off clears pending events and resets the identifier."),
        privacyDetails_));
    content->addWidget(paragraph(
        QStringLiteral("City and country are estimated from the network connection, without GPS. Reports are sent "
                       "only when you choose Send and do not include the installation identifier or city."),
        privacyDetails_));
    const QUrl privacy = privacyAddress(QString::fromStdString(infoValue(front_.info(), "TarvikPrivacyURL")));
    if (!privacy.isEmpty()) {
      auto* link = new QLabel(privacyDetails_);
      link->setObjectName(QStringLiteral("privacyPolicyLink"));
      link->setTextFormat(Qt::RichText);
      link->setText(QStringLiteral("<a href=\"open\">Privacy policy</a>"));
      link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      // The address is opened as checked, never taken from the label's markup.
      connect(link, &QLabel::linkActivated, this, [privacy] { QDesktopServices::openUrl(privacy); });
      content->addWidget(link);
    }
    tarvikWindowCanvas(privacyDetails_);
  }
  privacyDetails_->adjustSize();
  privacyDetails_->move(info_->mapToGlobal(QPoint(info_->width() / 2 - privacyDetails_->width() / 2, info_->height())));
  privacyDetails_->show();
}
