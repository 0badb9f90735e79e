/*
 * Builds the warranty lookup screen in code and registers it as the nib "WarrantyHolder": a form
 * with serial number and captcha fields, the captcha picture and five buttons, plus a separate
 * result panel. registerNib hands the builder to the Nib registry, so it must run before that nib
 * is loaded. When a load's owner is a WarrantyHolder, the builder also fills that owner's outlets.
 * The two top-level views are held strongly and every subview weakly, because each subview is
 * already kept by its superview. customViews only has an effect after a load has set mainView.
 */
#include "app/identity/WarrantyHolder.h"

#include "app/sharedui/ZQBundle.h"
#include "host/ui/Nib.h"
#include "host/ui/Screen.h"

using namespace host::ui;

namespace {

// Shared by the look button's text and by the backgrounds of the find and continue buttons.
const Color kGreen = Color::fromRgb(0x27D26A);
const Color kText = Color::fromRgb(0x333333);

std::shared_ptr<Label> label(const std::string& text, double size, Color colour)
{
    auto l = Label::create();
    l->setText(text);
    l->setFont(Font::system(size));
    l->setTextColor(colour);
    return l;
}

// The accessibility identifier passed in is the only thing that tells the two fields apart from
// outside.
std::shared_ptr<TextField> field(const std::string& placeholder, const std::string& id)
{
    auto f = std::make_shared<TextField>();
    f->setPlaceholder(placeholder);
    f->setFont(Font::system(15));
    f->setBorderStyle(TextBorderStyle::RoundedRect);
    f->setAccessibilityIdentifier(id);
    return f;
}

std::shared_ptr<Button> button(const std::string& title, Color background, Color text, const std::string& id)
{
    auto b = Button::create();
    b->setTitle(title);
    b->setTitleColor(text);
    b->setBackgroundColor(background);
    b->titleLabel()->setFont(Font::system(15));
    b->layer()->setCornerRadius(4);
    b->setAccessibilityIdentifier(id);
    return b;
}

// The form: serial number, captcha with its picture, the query and the two ways out; and the
// result panel that opens over it.
std::vector<std::shared_ptr<View>> build(host::Object* owner)
{
    // Every frame follows from the screen width. For W = 375, the serial field is 335 wide, the
    // look button starts at 255, the code field is 195 wide and the picture spans 225 to 355,
    // which is W - 20.
    const double W = Screen::main().width();
    auto main = std::make_shared<View>(Rect{0, 0, W, 600});
    main->setBackgroundColor(Color::white());
    auto title = label(ZQLocalized("查询保修"), 20, kText);
    title->setFrame(Rect{20, 20, W - 40, 28});
    main->addSubview(title);
    auto sn = field(ZQLocalized("请输入序列号"), "warranty.sn");
    sn->setFrame(Rect{20, 70, W - 40, 44});
    main->addSubview(sn);
    auto look = button(ZQLocalized("查看序列号"), Color::white(), kGreen, "warranty.look");
    look->setFrame(Rect{W - 120, 122, 100, 30});
    main->addSubview(look);
    auto code = field(ZQLocalized("请输入验证码"), "warranty.code");
    // The code field ends at W - 160, which leaves a 10-point gap before the picture at W - 150.
    code->setFrame(Rect{20, 166, W - 180, 44});
    main->addSubview(code);
    auto picture = std::make_shared<ImageView>(Rect{W - 150, 166, 130, 44});
    picture->setContentMode(ContentMode::ScaleAspectFit);
    picture->setBackgroundColor(Color::fromRgb(0xF2F2F2));
    picture->setAccessibilityIdentifier("warranty.captcha");
    main->addSubview(picture);
    auto change = button(ZQLocalized("换一张"), Color::white(), Color::fromRgb(0x5772FF), "warranty.change");
    change->setFrame(Rect{W - 150, 214, 130, 28});
    main->addSubview(change);
    auto find = button(ZQLocalized("查询"), kGreen, Color::white(), "warranty.find");
    find->setFrame(Rect{20, 262, W - 40, 46});
    main->addSubview(find);
    auto select = button(ZQLocalized("手动选择保修期"), Color::white(), Color::fromRgb(0x999999), "warranty.select");
    select->setFrame(Rect{20, 318, W - 40, 40});
    main->addSubview(select);

    // The panel has a fixed 280 by 220 size and is not added to main. It comes back as the second
    // top-level view.
    auto panel = std::make_shared<View>(Rect{0, 0, 280, 220});
    panel->setBackgroundColor(Color::white());
    panel->layer()->setCornerRadius(8);
    auto result = label("", 18, kText);
    result->setTextAlignment(TextAlignment::Center);
    result->setFrame(Rect{10, 40, 260, 30});
    result->setAccessibilityIdentifier("warranty.result");
    panel->addSubview(result);
    auto time = label("", 15, Color::fromRgb(0x666666));
    time->setTextAlignment(TextAlignment::Center);
    time->setFrame(Rect{10, 84, 260, 24});
    time->setAccessibilityIdentifier("warranty.time");
    panel->addSubview(time);
    auto next = button(ZQLocalized("继续"), kGreen, Color::white(), "warranty.continue");
    next->setFrame(Rect{30, 150, 220, 44});
    panel->addSubview(next);

    // A null owner, or one of another class, fails the cast and gets no outlets. The views are
    // still built and returned.
    if (auto* holder = dynamic_cast<WarrantyHolder*>(owner)) {
        // Only the two top-level views are strong here. Nothing else keeps them, whereas each weak
        // outlet lives as long as its superview.
        holder->mainView = main;
        holder->snNumberField = sn;
        holder->codeField = code;
        holder->codeImageView = picture;
        holder->changeImgBtn = change;
        holder->findWarrantyBtn = find;
        holder->selectBtn = select;
        holder->lookBtn = look;
        holder->showWarrantyView = panel;
        holder->warrantyResultLab = result;
        holder->warrantyTimeLab = time;
        holder->continueBtn = next;
    }
    // Order matters to whoever reads the result: the form comes first, then the result panel.
    return {main, panel};
}

} // namespace

void WarrantyHolder::registerNib() { Nib::registerNib(kNibName, build); }

void WarrantyHolder::customViews()
{
    // Does nothing before a load has filled mainView. On an 812-point-tall screen the form becomes
    // 748 points tall.
    if (mainView)
        mainView->setFrame(Rect{0, 0, Screen::main().width(), Screen::main().height() - 64});
}
