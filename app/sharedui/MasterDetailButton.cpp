/*
 * Builds a bordered choice view from a title label, a detail label and a help image, all laid out
 * by constraints. setTitle splits the text between the two labels and moves the detail label's top
 * gap, which is kept in m_detailTop. updateUI picks normal or checked colours from the checked and
 * touched flags. setImage fetches a picture over HTTP, and a counter drops any reply that is no
 * longer current. setIsExistImg replaces the layout with a large picture at the left and must come
 * after construction, since it rebuilds the constraints made there.
 */
#include "app/sharedui/MasterDetailButton.h"

#include "app/request/VeltraServerConfig.h"
#include "app/sharedui/ColorfulImage.h"
#include "host/foundation/Bundle.h"
#include "host/foundation/Log.h"
#include "host/graphics/GraphicsContext.h"
#include "host/graphics/ImageCodec.h"
#include "host/net/HttpClient.h"
#include "host/net/Url.h"
#include "host/ui/ConstraintMaker.h"
#include "host/ui/Screen.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace host::ui;

namespace {

constexpr std::string_view kScreenDamageTitle = "屏幕主区域碎/裂";
constexpr std::string_view kDefaultStaticImageHost = "img.veltra.example";

} // namespace

bool MasterDetailButton::isSmallPhone()
{
    // The test is on the longer side, so it gives the same answer in either orientation; a 320 x
    // 480 screen counts as small.
    const auto& screen = Screen::main();
    return screen.idiom() == UserInterfaceIdiom::Phone && std::max(screen.width(), screen.height()) < 568;
}

MasterDetailButton::MasterDetailButton(const Color& borderColor, const Color& textColor)
    : m_normalBorderColor(borderColor),
      m_normalTextColor(textColor),
      m_checkedBorderColor(borderColor),
      m_checkedTextColor(textColor)
{
    // The padding is read by every constraint below and by setIsExistImg, so it is fixed before
    // any of them are made.
    m_padding = isSmallPhone() ? 6 : 10;
    const double p = m_padding;
    layer()->setCornerRadius(7);
    layer()->setBorderWidth(1);

    m_titleLabel = Label::create();
    m_titleLabel->setFont(Font::system(18));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_detailLabel = Label::create();
    m_detailLabel->setFont(Font::system(13));
    m_detailLabel->setTextAlignment(TextAlignment::Center);
    m_detailLabel->setNumberOfLines(0);
    m_helpImage = ImageView::create();
    m_helpImage->setImage(ColorfulImage::kvbBundleImageNamed("ic_question_grey"));
    addSubview(m_titleLabel);
    addSubview(m_detailLabel);
    addSubview(m_helpImage);

    makeConstraints(*this, [&](ConstraintMaker& make) { make.height().greaterThanOrEqualTo(50); });
    // The least height counts where the owner places the button by constraints; a button placed by
    // its frame keeps that frame.
    setTranslatesAutoresizingMaskIntoConstraints(true);
    // The 38-point help image sits 5 points in from the right edge, and both labels end at its
    // left edge.
    makeConstraints(*m_helpImage, [&](ConstraintMaker& make) {
        make.centerY().equalTo(this);
        make.right().equalTo(this).offset(-5);
        make.width().height().equalTo(38);
    });
    makeConstraints(*m_titleLabel, [&](ConstraintMaker& make) {
        make.left().top().equalTo(this).offset(p);
        // The required edge at the image keeps the text clear of it, and the low-priority edge 10
        // points in gives way to it.
        make.right().equalTo(m_helpImage->leftAnchor());
        make.right().equalTo(this).offset(-p).priorityLow();
        make.bottom().equalTo(this).offset(-p).priorityLow();
    });
    auto detail = makeConstraints(*m_detailLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(m_titleLabel->bottomAnchor());
        make.left().equalTo(this).offset(p);
        make.right().equalTo(m_helpImage->leftAnchor());
        make.right().equalTo(this).offset(-p).priorityLow();
        make.bottom().equalTo(this).offset(-p);
    });
    // The first constraint made for the detail label is its top gap, kept so setTitle can open or
    // close it.
    m_detailTop = detail.front();
    // The button starts unchecked and untouched, so this applies the normal colours.
    updateUI();
}

std::shared_ptr<MasterDetailButton> MasterDetailButton::initButton(const Color& borderColor, const Color& textColor,
                                                                   bool)
{
    return std::make_shared<MasterDetailButton>(borderColor, textColor);
}

void MasterDetailButton::setTitle(std::optional<std::string> title)
{
    m_title = title.value_or("");
    std::string_view open, close;
    if (m_title.find('(') != std::string::npos) {
        open = "(";
        close = ")";
    } else if (m_title.find("（") != std::string::npos) {
        open = "（";
        close = "）";
    }
    // Example: "Screen (cracked)" gives the title "Screen " and the detail "(cracked)". A text
    // with "(" but no ")" is not split, even when it also holds a full-width pair.
    if (!open.empty() && m_title.find(close) != std::string::npos) {
        auto at = m_title.find(open);
        m_titleLabel->setText(m_title.substr(0, at));
        m_detailLabel->setText(m_title.substr(at));
        m_detailLabel->setHidden(false);
        // When the detail is hidden the gap is 0, so the title takes up all the height.
        m_detailTop->setConstant(isSmallPhone() ? 4 : 10);
    } else {
        m_titleLabel->setText(m_title);
        m_detailLabel->setText("");
        m_detailLabel->setHidden(true);
        m_detailTop->setConstant(0);
    }
    setNeedsLayout();
}

std::string MasterDetailButton::staticImageURL(const std::string& name)
{
    std::string host(kDefaultStaticImageHost);
    if (auto config = host::Bundle::main().plist("app_config"))
        if (auto it = config->find("ServerHosts"); it != config->end() && it->is_object())
            if (auto entry = it->find("staticImage"); entry != it->end() && entry->is_string())
                host = entry->get<std::string>();
    // The pictures are public and served over plain HTTP.
    std::string base = VeltraServerConfig::sharedInstance().hostBase("http", host);
    // The name is percent-encoded, so spaces or "&" in it stay inside the file parameter.
    return base + "/image?file=" + host::net::percentEncode(name);
}

Image MasterDetailButton::centreSquare(const Image& image)
{
    const double w = image.width(), h = image.height();
    ImageContext canvas({206, 206}, 1.0);
    // The image is placed so its centre falls at (103, 103). Example: a 400 x 300 image starts at
    // (-97, -47), which keeps columns 97 to 303 and rows 47 to 253. A smaller image is centred
    // with empty margins around it.
    canvas.context().drawImage(image, {-(w / 2 - 103), -(h / 2 - 103), w, h});
    return canvas.image();
}

void MasterDetailButton::setImage(std::optional<std::string> imageName)
{
    // The counter rises on every call, including the early returns, so a download still running
    // for an earlier name is dropped when it arrives.
    ++m_imageRequest;
    if (!imageName) {
        m_helpImage->setImage(ColorfulImage::kvbBundleImageNamed("noImg.png"));
        return;
    }
    if (m_messageLabel)
        m_messageLabel->setHidden(false);
    if (m_title.find(kScreenDamageTitle) != std::string::npos) {
        m_helpImage->setImage(ColorfulImage::kvbBundleImageNamed("crushscreen_one_icon"));
        return;
    }
    m_helpImage->setImage(ColorfulImage::kvbBundleImageNamed("noImg.png"));
    // The reply holds only a weak pointer, so the download does not keep the button alive; a
    // button that is gone or not held by a shared pointer drops the reply.
    std::weak_ptr<MasterDetailButton> weak = std::dynamic_pointer_cast<MasterDetailButton>(weak_from_this().lock());
    const std::uint64_t request = m_imageRequest;
    host::net::HttpRequest get("GET", staticImageURL(*imageName));
    host::net::HttpClient::shared().send(std::move(get), [weak, request](const host::net::HttpResponse& response) {
        auto self = weak.lock();
        // A newer setImage call has changed the counter, so this reply is stale and would
        // overwrite the newer picture.
        if (!self || self->m_imageRequest != request)
            return;
        if (!response.isSuccess()) {
            LOG_WARN("help picture not loaded: status {}", response.statusCode);
            return;
        }
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size());
        auto image = imageFromData(bytes);
        if (!image) {
            LOG_WARN("help picture is not an image");
            return;
        }
        // On every failure above, the placeholder set before the request stays.
        self->m_helpImage->setImage(std::make_shared<Image>(centreSquare(*image)));
    });
}

void MasterDetailButton::setCheckedBorderColor(const Color& borderColor, const Color& textColor)
{
    m_checkedBorderColor = borderColor;
    m_checkedTextColor = textColor;
    updateUI();
}

void MasterDetailButton::setChecked(bool checked)
{
    m_isChecked = checked;
    updateUI();
}

void MasterDetailButton::setIsExistImg(bool exists)
{
    // False returns at once, so a button set up with a picture cannot be returned to the plain
    // layout this way.
    if (!exists)
        return;
    const double p = m_padding;
    m_titleLabel->setTextAlignment(TextAlignment::Left);
    m_detailLabel->setTextAlignment(TextAlignment::Left);
    m_helpImage->setHidden(false);
    remakeConstraints(*m_helpImage, [&](ConstraintMaker& make) {
        make.width().equalTo(78);
        make.height().equalTo(71.5);
        make.centerY().equalTo(this);
        make.left().equalTo(this).offset(10);
    });
    // The text goes beside the picture.
    remakeConstraints(*m_titleLabel, [&](ConstraintMaker& make) {
        make.top().equalTo(this).offset(p);
        make.left().equalTo(m_helpImage->rightAnchor()).offset(p);
        make.right().equalTo(this).offset(-p);
        make.bottom().equalTo(this).offset(-p).priorityLow();
    });
    auto detail = remakeConstraints(*m_detailLabel, [&](ConstraintMaker& make) {
        // The current gap set by setTitle carries into the new layout, and m_detailTop is then
        // pointed at the new constraint because the old one was removed.
        make.top().equalTo(m_titleLabel->bottomAnchor()).offset(m_detailTop ? m_detailTop->constant() : 0);
        make.left().equalTo(m_helpImage->rightAnchor()).offset(p);
        make.right().equalTo(this).offset(-p);
        make.bottom().equalTo(this).offset(-p);
    });
    m_detailTop = detail.front();
    // This adds a second least height alongside the first one of 50, so 87 is the height that
    // applies.
    makeConstraints(*this, [&](ConstraintMaker& make) { make.height().greaterThanOrEqualTo(87); });
    setTranslatesAutoresizingMaskIntoConstraints(true);
}

void MasterDetailButton::updateUI()
{
    // A touch shows the checked look without changing the checked state.
    const bool look = m_isChecked || m_isHighlighted;
    layer()->setBorderColor(look ? m_checkedBorderColor : m_normalBorderColor);
    m_titleLabel->setTextColor(look ? m_checkedTextColor : m_normalTextColor);
    m_detailLabel->setTextColor(look ? m_checkedTextColor : m_normalTextColor);
}

void MasterDetailButton::layoutSubviews()
{
    View::layoutSubviews();
    // Half the height makes the ends fully round and replaces the radius of 7 set at construction;
    // a zero height is skipped so the radius does not drop to 0 before the first layout.
    if (bounds().height() > 0)
        layer()->setCornerRadius(bounds().height() / 2);
}

void MasterDetailButton::touchesBegan(const TouchSet&, const Event&)
{
    // The colours change only when the state flips, so repeated touch events do not restyle the
    // view.
    if (!m_isHighlighted) {
        m_isHighlighted = true;
        updateUI();
    }
}

void MasterDetailButton::touchesEnded(const TouchSet&, const Event&)
{
    if (m_isHighlighted) {
        m_isHighlighted = false;
        updateUI();
    }
}

void MasterDetailButton::touchesCancelled(const TouchSet& touches, const Event& event) { touchesEnded(touches, event); }
