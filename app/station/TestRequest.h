#pragma once
// A holder of one station frame header, as the request layer once kept a command it was building.
// A new holder's header is all zero except its type, 1. Nothing in the application makes one today;
// the station link reads and writes bare headers.
#include "app/station/TestHeader.h"
#include "host/foundation/Object.h"

class TestRequest : public host::Object {
public:
    TestRequest();

    const TestHeader& header() const { return m_header; }
    TestHeader& header() { return m_header; }
    void setHeader(const TestHeader& header) { m_header = header; }

private:
    TestHeader m_header;
};
