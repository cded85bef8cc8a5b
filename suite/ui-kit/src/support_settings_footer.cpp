/*
 * Builds the settings footer with the feedback entries, two consent checkboxes and an info button
 * that opens a privacy popover. The checkboxes hold no state of their own: a click writes to the
 * shared TarvikSignals object, whose change signals lead back to render(), which copies its values
 * into the widgets. The popover is built on first use, then measured and placed again each time it
 * is shown.
 */
#include "tarvik_ui/support_settings_footer.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "tarvik_ui/buttons.h"
#include "tarvik_ui/feedback.h"
#include "tarvik_ui/tarvik_signals.h"
#include "tarvik_ui/text_style.h"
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
  // Strict mode makes malformed text invalid instead of letting QUrl repair it. An address without
  // a host, or with a user name or password before the host, is refused too. The empty QUrl
  // returned for a refusal is what the caller tests to leave the link out.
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
  info_->setAutoRaise(true);
  // The same outlined symbol as every other info button of the suite, not
  // the icon theme's coloured dialog icon.
  TarvikButtons::setSymbol(info_, QStringLiteral("info.circle"), TarvikTextStyle::Tone::secondary);
  info_->setAccessibleName(QStringLiteral("About usage statistics and privacy"));
  info_->setToolTip(QStringLiteral("Usage statistics and privacy"));
  tarvikControlFocus(info_);
  consent->addWidget(info_, 0, Qt::AlignTop);
  stack->addLayout(consent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // clicked comes only from user action, unlike toggled. The setChecked() calls in render()
  // therefore do not write back to front_, and a change made elsewhere is displayed without an
  // echo.
  connect(usage_, &QCheckBox::clicked, this, [this](bool on) { front_.setEnabled(on); });
  connect(city_, &QCheckBox::clicked, this, [this](bool on) { front_.setLocationEnabled(on); });
  connect(info_, &QToolButton::clicked, this, &SupportSettingsFooter::showPrivacyDetails);
  connect(&front_, &TarvikSignals::enabledChanged, this, &SupportSettingsFooter::render);
  connect(&front_, &TarvikSignals::locationEnabledChanged, this, &SupportSettingsFooter::render);
  // The signals report changes only, so the initial state has to be fetched once by hand.
  render();
}

void SupportSettingsFooter::render() {
  const bool configured = front_.configured();
  usage_->setChecked(front_.enabled());
  city_->setChecked(front_.locationEnabled());
  usage_->setEnabled(configured);
  // City depends on usage: with usage off the box is greyed but still shows its stored choice,
  // which reappears unchanged when usage is turned on. Without a configuration both boxes are
  // disabled.
  city_->setEnabled(configured && front_.enabled());
}

void SupportSettingsFooter::setAvailableScreenHeight(std::function<std::optional<int>()> source) {
  availableScreenHeight_ = std::move(source);
}

std::optional<int> SupportSettingsFooter::availableHeight() const {
  // An installed source has the final word. If it returns nullopt, the button's screen is not
  // consulted and the popover height is left uncapped.
  if (availableScreenHeight_) return availableScreenHeight_();
  if (const QScreen* shown = info_->screen()) return shown->availableGeometry().height();
  return std::nullopt;
}

void SupportSettingsFooter::showPrivacyDetails() {
  // Built once and then kept as a child of the footer, so the texts and the privacy address are
  // those found at the first opening.
  if (!privacyDetails_) {
    privacyDetails_ = new QFrame(this, Qt::Popup);
    privacyDetails_->setObjectName(QStringLiteral("privacyDetails"));
    privacyDetails_->setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(privacyDetails_);
    outer->setContentsMargins(0, 0, 0, 0);
    // The paragraphs wrap, so their height depends on the width: the
    // popover is sized from the content's height for its width, and
    // scrolls only when the screen is shorter than that.
    privacyScroll_ = new QScrollArea(privacyDetails_);
    privacyScroll_->setObjectName(QStringLiteral("privacyDetailsScroll"));
    privacyScroll_->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width, so the paragraphs wrap to the popover instead of
    // running past an edge that has no horizontal scroll bar.
    privacyScroll_->setWidgetResizable(true);
    privacyScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    privacyScroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(privacyScroll_);
    auto* body = new QWidget(privacyScroll_);
    body->setObjectName(QStringLiteral("privacyDetailsContent"));
    body->setAutoFillBackground(false);
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(18, 18, 18, 18);
    content->setSpacing(10);
    auto* title = paragraph(QStringLiteral("Usage & privacy"), body);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    content->addWidget(title);
    content->addWidget(paragraph(
        QStringLiteral("Usage statistics and approximate city are enabled by default. Your choices are saved "
                       "independently in each app and preserved across updates."),
        body));
    content->addWidget(paragraph(
        QStringLiteral("Usage includes feature names, app and Linux versions, architecture, memory class and a "
                       "random installation identifier. No account, files, audio, text, clipboard or terminal "
                       "content is collected. Turning it off clears pending events and resets the identifier."),
        body));
    content->addWidget(paragraph(
        QStringLiteral("City and country are estimated from the network connection, without GPS. Reports are sent "
                       "only when you choose Send and do not include the installation identifier or city."),
        body));
    // A missing or refused address leaves the popover complete except for the link.
    const QUrl privacy = privacyAddress(QString::fromStdString(infoValue(front_.info(), "TarvikPrivacyURL")));
    if (!privacy.isEmpty()) {
      auto* link = new QLabel(body);
      link->setObjectName(QStringLiteral("privacyPolicyLink"));
      link->setTextFormat(Qt::RichText);
      link->setText(QStringLiteral("<a href=\"open\">Privacy policy</a>"));
      link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      // The address is opened as checked, never taken from the label's markup.
      connect(link, &QLabel::linkActivated, this, [privacy] { QDesktopServices::openUrl(privacy); });
      content->addWidget(link);
    }
    content->addStretch(1);
    // The scroll area takes ownership of the body. QScrollArea expects the widget's layout to
    // exist before this call, so it comes after the content is filled in.
    privacyScroll_->setWidget(body);
    tarvikWindowCanvas(privacyDetails_);
  }
  // Sized on every show: the font or the screen may have changed since.
  const int frame = privacyDetails_->frameWidth();
  QWidget* body = privacyScroll_->widget();
  const int contentWidth = kPrivacyDetailsWidth - 2 * frame;
  // The frame is taken off the width before measuring and added back to the height, since the text
  // wraps only in the space inside it.
  const int wanted = body->layout()->totalHeightForWidth(contentWidth) + 2 * frame;
  int height = wanted;
  // Leaves 40 pixels of the screen free but does not shrink below 120 for that. With 500 wanted, a
  // 400 pixel screen gives min(500, 360) = 360 and scrolling, while a 900 pixel screen keeps the
  // full 500.
  if (const std::optional<int> screen = availableHeight()) height = std::min(wanted, std::max(120, *screen - 40));
  // Whether it scrolls is decided here, from the same measure, so a
  // rounding in the scroll area never adds a bar to content that fits.
  privacyScroll_->setVerticalScrollBarPolicy(height < wanted ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  privacyDetails_->setFixedSize(kPrivacyDetailsWidth, height);

  // Centred under the button: half the popover's width is taken off the button's middle, and the
  // top edge meets the button's lower edge.
  QPoint place = info_->mapToGlobal(QPoint(info_->width() / 2 - kPrivacyDetailsWidth / 2, info_->height()));
  if (const QScreen* shown = info_->screen()) {
    // Kept on the screen: above the button when there is no room below.
    const QRect area = shown->availableGeometry();
    // QRect::bottom() is the last row inside the area, hence the + 1. With rows 0 to 1079, a
    // popover 300 high placed at 800 would end at 1100, past 1080, so it moves to end at the
    // button's top edge.
    if (place.y() + height > area.bottom() + 1) place.setY(info_->mapToGlobal(QPoint(0, 0)).y() - height);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A popover wider than the area is pinned to its left edge.
    place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - kPrivacyDetailsWidth)));
    // When neither side of the button has room, this slides the popover back onto the screen, even
    // if it then covers the button.
    place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height)));
  }
  privacyDetails_->move(place);
  privacyDetails_->show();
}
