/*
 * The consent card, built once at creation: a white card 80% wide and 70% high, centred on a 30%
 * black backdrop. It holds a title, the policy page in a web view and two buttons split by
 * hairlines. pageName picks the page by in-app language, and filePath finds it in the bundle. A
 * missing or non-UTF-8 page leaves the web view blank and logs a warning. okBtnClicked removes the
 * view, stores consent and runs agree; denyBtnClicked ends the process.
 */
#include "app/shell/PrivacyPolicyView.h"

#include "app/core/LocalizedText.h"
#include "app/core/Util.h"
#include "app/sharedui/ButtonCategory.h"
#include "app/sharedui/OutlineButton.h"
#include "app/sharedui/ZQLanguageConfig.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/foundation/ProcessExit.h"
#include "host/foundation/TextEncoding.h"
#include "host/foundation/UserDefaults.h"
#include "host/graphics/Font.h"

#include <fstream>
#include <sstream>

using namespace host::ui;

namespace {

const Color kHairline{0.3, 0.3, 0.3, 0.5};

std::shared_ptr<View> hairline()
{
    auto line = View::create();
    line->setBackgroundColor(kHairline);
    return line;
}

} // namespace

PrivacyPolicyView::PrivacyPolicyView(const Rect& frame) : View(frame) {}

std::shared_ptr<PrivacyPolicyView> PrivacyPolicyView::initWithFrame(const Rect& frame)
{
    auto view = std::make_shared<PrivacyPolicyView>(frame);
    view->build();
    return view;
}

std::string PrivacyPolicyView::pageName()
{
    const std::string language = ZQLanguageConfig::userLanguage();
    // Exact matches only: "zh-Hant-HK", "zh-Hant-TW" and "en" have their own pages. Any other
    // language, including other English or Chinese variants, gets the simplified Chinese page.
    if (language == "zh-Hant-HK")
        return "Privacy_zh_hant_hk";
    if (language == "zh-Hant-TW")
        return "Privacy_zh_hant_tw";
    if (language == "en")
        return "Privacy_en";
    return "Privacy_zh_hans";
}

std::string PrivacyPolicyView::filePath()
{
    auto path = host::Bundle::main().pathForResource(pageName(), "html");
    // Empty when the bundle has no such html file, which build treats as a missing page.
    return path ? path->string() : std::string();
}

void PrivacyPolicyView::build()
{
    setBackgroundColor(Color::black().withAlpha(0.3));
    const Rect area = bounds();
    const double cardWidth = area.size.width * 0.8;
    const double cardHeight = area.size.height * 0.7;

    m_card = View::create();
    m_card->setBackgroundColor(Color::white());
    m_card->layer()->setCornerRadius(5);
    m_card->setClipsToBounds(true);
    // A 375 x 667 area gives a 300 x 466.9 card at (37.5, 100.05).
    m_card->setFrame({{(area.size.width - cardWidth) / 2, (area.size.height - cardHeight) / 2}, {cardWidth, cardHeight}});
    addSubview(m_card);

    m_titleLabel = Label::create();
    m_titleLabel->setText(localizedText("服务协议及隐私政策"));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(2);
    // The title may wrap to two lines; its height is measured against the card width.
    const Size titleSize = m_titleLabel->sizeThatFits({cardWidth, 1000});
    m_titleLabel->setFrame({{0, 10}, {cardWidth, titleSize.height}});
    m_card->addSubview(m_titleLabel);

    const double buttonHeight = 45;
    const double buttonTop = cardHeight - buttonHeight;
    // On a 300-wide card each button is (300 - 30) / 2 = 135 wide: deny at x 10, accept at x 155.
    // The vertical hairline sits at x 149.75 between them, and the horizontal one just above the
    // 45-high button row.
    const double buttonWidth = (cardWidth - 30) / 2;
    auto across = hairline();
    across->setFrame({{0, buttonTop - 0.5}, {cardWidth, 0.5}});
    m_card->addSubview(across);
    auto down = hairline();
    down->setFrame({{(cardWidth - 0.5) / 2, buttonTop}, {0.5, buttonHeight}});
    m_card->addSubview(down);

    // The page, read as UTF-8, with the bundle's directory as its base so its links resolve inside.
    m_webView = std::make_shared<WebView>();
    const double webTop = m_titleLabel->frame().maxY() + 10;
    // The page fills the room from 10 below the title to 10 above the buttons; a negative height
    // is clamped to 0.
    m_webView->setFrame({{10, webTop}, {cardWidth - 20, std::max(0.0, buttonTop - 10 - webTop)}});
    const std::string path = filePath();
    std::string html;
    if (!path.empty()) {
        // Binary mode keeps the bytes as they are for the UTF-8 check.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        html = bytes.str();
    }
    if (html.empty() || !host::TextEncoding::isValidUtf8(html)) {
        LOG_WARN("the privacy page {} is missing or not UTF-8", pageName());
        html.clear();
    }
    // Nothing is loaded for an empty or rejected page; the web view is still added, blank.
    if (!html.empty())
        m_webView->loadHTMLString(html, "file://" + host::Bundle::main().resourcesDir().string() + "/");
    m_card->addSubview(m_webView);

    auto deny = std::make_shared<OutlineButton>(Color::white(), Color::black());
    deny->setTouchDownBorderColor(Color::white());
    ButtonCategory::setUpperTitle(*deny, localizedText("不同意"));
    deny->titleLabel()->setFont(Font::system(18));
    deny->setFrame({{10, buttonTop}, {buttonWidth, buttonHeight}});
    deny->addTarget(ControlEvent::TouchUpInside, [this](Control&) { denyBtnClicked(); });
    m_denyButton = deny;
    m_card->addSubview(m_denyButton);

    auto ok = std::make_shared<OutlineButton>(Color::white(), Color(45.0 / 255, 190.0 / 255, 96.0 / 255, 0.8));
    ok->setTouchDownBorderColor(Color::white());
    ButtonCategory::setUpperTitle(*ok, localizedText("同意并继续"));
    ok->titleLabel()->setNumberOfLines(2);
    ok->titleLabel()->setFont(Font::system(18));
    ok->setFrame({{20 + buttonWidth, buttonTop}, {buttonWidth, buttonHeight}});
    ok->addTarget(ControlEvent::TouchUpInside, [this](Control&) { okBtnClicked(); });
    m_okButton = ok;
    m_card->addSubview(m_okButton);
}

void PrivacyPolicyView::okBtnClicked()
{
    // Kept alive through the call: removing it may drop the last owner.
    auto self = std::static_pointer_cast<PrivacyPolicyView>(sharedView());
    removeFromSuperview();
    // Saved and flushed before agree runs, so consent is stored before the caller moves on.
    Util::saveForKeyWithBoolValue(PrivacyPolicyKey, true);
    host::UserDefaults::standard().synchronize();
    // Read through self, the reference kept above, since this view may have lost its last other
    // owner on removal.
    if (self->m_agree)
        self->m_agree();
}

void PrivacyPolicyView::denyBtnClicked() { host::ProcessExit::exit(0); }
