#pragma once
// The base library's request: POST with a JSON body, the reply read as JSON, on the request framework
// and without the business's headers (applications built on the library add their own). A request
// class gives the URL and the arguments.
#include "app/request/BaseRequest.h"

class KelvoBaseRequest : public BaseRequest {
public:
    RequestMethod requestMethod() const override { return RequestMethod::POST; }
    RequestSerializerType requestSerializerType() const override { return RequestSerializerType::JSON; }
};
