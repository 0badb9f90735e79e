#pragma once
// The owner of the warranty lookup's form, filled from the nib "WarrantyHolder": the serial number
// and captcha fields, the captcha picture and its buttons, and the result panel.
#include "host/foundation/Object.h"
#include "host/ui/Button.h"
#include "host/ui/ImageView.h"
#include "host/ui/Label.h"
#include "host/ui/TextField.h"
#include "host/ui/View.h"

#include <memory>

class WarrantyHolder : public host::Object {
public:
    // The nib's name, registered with the identity classes.
    static constexpr const char* kNibName = "WarrantyHolder";
    // Registers the nib's builder (which fills a WarrantyHolder owner's outlets).
    static void registerNib();

    std::shared_ptr<host::ui::View> mainView;
    std::weak_ptr<host::ui::TextField> snNumberField;
    std::weak_ptr<host::ui::TextField> codeField;
    std::weak_ptr<host::ui::ImageView> codeImageView;
    std::weak_ptr<host::ui::Button> changeImgBtn;
    std::weak_ptr<host::ui::Button> findWarrantyBtn;
    std::weak_ptr<host::ui::Button> selectBtn;
    std::weak_ptr<host::ui::Button> lookBtn;
    std::shared_ptr<host::ui::View> showWarrantyView;
    std::weak_ptr<host::ui::Label> warrantyResultLab;
    std::weak_ptr<host::ui::Label> warrantyTimeLab;
    std::weak_ptr<host::ui::Button> continueBtn;

    // Sizes mainView to the screen's width and its height less 64 points, at the origin.
    void customViews();
};
