#pragma once
// The certify evidence archive: the current recorder and touch-grid records and the SIM records, kept
// as compact JSON in "ZQCertifyCache.txt" of the base library's file storage, and copied into
// "ZQCertifyCache-<report number>.txt" whenever the report screen shows a number as a barcode. The
// certify screen's pages are rebuilt from those backups on every request. Nobody calls the archive
// directly: ZQCertifyReducer hands it the action store's routes. Main thread only.
//
// The archive is one per AppEnvironment (a test's fresh environment starts from the files of its own
// home). When the storage cannot be opened the archive still works in memory and saves nothing.
#include "app/baselib/KelvoBaseModel.h"
#include "app/baselib/KelvoFileStorage.h"
#include "app/baselib/ZQCertifyRecorderItemModel.h"
#include "app/baselib/ZQCertifySimItemModel.h"
#include "app/baselib/ZQCertifyTouchItemModel.h"
#include "app/identity/ZQCertifyRecorderPageModel.h"
#include "app/identity/ZQCertifySimPageModel.h"
#include "app/identity/ZQCertifyTouchPageModel.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class ZQCertifyCache : public JsonModelOf<ZQCertifyCache, KelvoBaseModel> {
public:
    static const JsonSchema& schema();

    // The shared archive, read from the main file on first use.
    static std::shared_ptr<ZQCertifyCache> share();
    // Writes the shared archive to the main file.
    static void synchronize();

    // Data of another class (or none) changes nothing.
    static void updateCertifySimItemModel(const JsonModelPtr& data);
    static void updateCertifyRecoderItemModel(const JsonModelPtr& data);
    static void updateCertifyToucchItemModel(const JsonModelPtr& data);
    // Stamps the current records with the number, saves, and copies the main file into the number's
    // backup file (no backup file for a number that is not a plain file name).
    static void backupWithReportNum(std::string_view reportNum);

    // Pages from the backup files, newest first; nothing when no backup holds a record of the kind.
    static std::optional<std::vector<ZQCertifySimPageModelPtr>> certifySimPageModels();
    static ZQCertifyRecorderPageModelPtr certifyRecorderPageModel();
    static ZQCertifyTouchPageModelPtr certifyTouchPageModel();

    const KelvoFileStoragePtr& fs() const { return m_fs; }
    void setFs(KelvoFileStoragePtr v) { m_fs = std::move(v); }
    const ZQCertifyRecorderItemModelPtr& currentRecorderModel() const { return m_currentRecorderModel; }
    void setCurrentRecorderModel(ZQCertifyRecorderItemModelPtr v) { m_currentRecorderModel = std::move(v); }
    const ZQCertifyTouchItemModelPtr& currentTouchModel() const { return m_currentTouchModel; }
    void setCurrentTouchModel(ZQCertifyTouchItemModelPtr v) { m_currentTouchModel = std::move(v); }
    const std::vector<ZQCertifySimItemModelPtr>& simCache() const { return m_simCache; }
    std::vector<ZQCertifySimItemModelPtr>& simCache() { return m_simCache; }
    void setSimCache(std::vector<ZQCertifySimItemModelPtr> v) { m_simCache = std::move(v); }

private:
    KelvoFileStoragePtr m_fs;
    ZQCertifyRecorderItemModelPtr m_currentRecorderModel;
    ZQCertifyTouchItemModelPtr m_currentTouchModel;
    std::vector<ZQCertifySimItemModelPtr> m_simCache;
};

using ZQCertifyCachePtr = std::shared_ptr<ZQCertifyCache>;
