#pragma once
// The NFC reader: a tag-reading session starts with the screen (and again from its "检测" button);
// the first tag read, of any kind, passes the item. Phones before iOS 13 are told the test does not
// apply to them; a phone that cannot read leaves the verdict to the operator's abnormal button.
#include "app/manualtests/AppTestViewController.h"
#include "host/device/HandsetNfc.h"
#include "host/device/NfcTagReaderSession.h"

#include <memory>
#include <optional>

class ZQNFCTestController : public AppTestViewController {
public:
    static constexpr std::int32_t kTestItemId = 3;

    std::int64_t getTestItemId() const override { return kTestItemId; }
    // iOS 11 or later and a reader that can read NDEF.
    static bool isSupportNFC();

    void viewDidLoad() override;
    void doTagCheck();
    void tagReaderSessionDidDetectTags(const std::vector<host::device::NfcTag>& tags);

    const std::shared_ptr<host::device::NfcTagReaderSession>& tagSession() const { return m_tagSession; }
    const std::optional<host::device::NfcTag>& currentTag() const { return m_currentTag; }
    const std::shared_ptr<host::ui::Button>& checkButton() const { return m_checkButton; }

private:
    void setupUI();

    std::shared_ptr<host::device::NfcTagReaderSession> m_tagSession;
    std::optional<host::device::NfcTag> m_currentTag;
    std::shared_ptr<host::ui::Button> m_checkButton;
};
