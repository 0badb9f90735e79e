/*
 * Sets up the key-feel screen's texts and its normal button, and clears a test-given key-feel
 * verdict after a key test passes.
 */
#include "app/manualtests/ZQPressFeelingViewController.h"

#include "app/core/DataManager.h"
#include "app/core/Util.h"
#include "app/sharedui/ZQBundle.h"

void ZQPressFeelingViewController::viewDidLoad()
{
    AppTestViewController::viewDidLoad();
    initUI();
}

void ZQPressFeelingViewController::initUI()
{
    setTitle(ZQLocalized("触感"));
    // The title is set both on this screen and on the base ViewController, so each of the two
    // titles shows the same text.
    ViewController::setTitle(ZQLocalized("触感"));
    setHintTitle(ZQLocalized("触感"));
    // This hint is shown as written, whatever the language.
    setCheckingHint("请检查所有按键的触感，如果所有按键触感正常则选择“正常”；任何一个侧键触感异常，则选择“异常”");
    loadNormalBtn();
}

void ZQPressFeelingViewController::resetAfterKeyTestPassed(std::string_view otherKey)
{
    // Only a stored verdict whose type is Test is reset; a missing entry or an Operator verdict
    // returns untouched.
    auto entry = DataManager::sharedInstance().getAppcodeResultModelForKey("PressFeeling");
    if (!entry || entry->type() != static_cast<std::int64_t>(TestResultType::Test))
        return;
    // A stored 2 under the other key means that key is abnormal, and the key-feel verdict is then
    // kept.
    if (Util::deIntValueForKey(otherKey) == 2)
        return;
    // Both stores are cleared, the Util int (to 0) and the DataManager result, so the item reads
    // as untested in each.
    Util::enSaveForKeyWithIntValue("PressFeeling", 0);
    DataManager::sharedInstance().clearAppCodeResultWithKeys({"PressFeeling"});
}
