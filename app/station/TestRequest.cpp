#include "app/station/TestRequest.h"

TestRequest::TestRequest()
{
    // Unlike a header the phone sends (marker, version and JSON format filled in), every field starts
    // at 0 but the type.
    m_header.header[0] = 0;
    m_header.header[1] = 0;
    m_header.mVersion = 0;
    m_header.mType = 1;
    m_header.mCommandId = 0;
    m_header.mSerialNo = 0;
    m_header.mResult = 0;
    m_header.mFormat = 0;
    m_header.mLength = 0;
}
