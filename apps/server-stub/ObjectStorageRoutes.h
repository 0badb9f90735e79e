#pragma once
// The object storage as the stub plays it, with the gateway's side of uploads:
//
//   GET  /opt-app-service/inspection/upload-info              temporary credentials (oss/credentials)
//   POST /opt-app-service/inspection/callback-upload          the gateway's upload callback (oss/callback)
//   GET  /creative-mirror-service/gateway/oss/app/token        the station's storage token, for a signed
//                                                               query (apps in oss/station_apps)
//   PUT  /BUCKET/KEY                                           a put, path-style: the header signature is
//                                                               checked against the credentials above, the
//                                                               object is kept, the callback (x-oss-callback)
//                                                               is called and its answer relayed
//   GET  /BUCKET/KEY                                           a stored object (buckets of the fixtures)
//
// The service's errors come as its XML error documents; a callback that fails gives 203 with
// "CallbackFailed". Callbacks are only made to loopback hosts.
#include <memory>

namespace stub {

class StubServer;

void installObjectStorageRoutes(StubServer& stub);

} // namespace stub
