// What each WinINet operation does with the handles. Closing a handle closes the handles opened
// under it; a request closed while another thread waits in it ends that wait.
#pragma once

#include <cstdint>

#include "web/wininet_operations.h"

namespace lumaclip::curl_wininet {

InternetHandle OpenSession(const char* agent, InternetDword accessType, const char* proxy,
                           const char* proxyBypass, InternetDword flags);
InternetHandle OpenConnection(InternetHandle session, const char* serverName, uint16_t serverPort,
                              InternetDword service, uintptr_t context);
InternetHandle OpenRequest(InternetHandle connection, const char* verb, const char* objectName,
                           const char* version, const char* referrer, const char** acceptTypes,
                           InternetDword flags, uintptr_t context);
bool SendRequest(InternetHandle request, const char* headers, InternetDword headersLength,
                 const void* optional, InternetDword optionalLength);
bool ReadResponse(InternetHandle request, void* buffer, InternetDword bytesToRead,
                  InternetDword* bytesRead);
bool QueryResponse(InternetHandle request, InternetDword infoLevel, void* buffer,
                   InternetDword* bufferLength, InternetDword* index);
bool CloseInternetHandle(InternetHandle handle);

// The callback it replaces, or kInternetInvalidStatusCallback for an unknown handle.
InternetStatusCallback SetStatusCallback(InternetHandle handle, InternetStatusCallback callback);
// INTERNET_OPTION_URL of a request handle: the address of its last hop.
bool QueryOption(InternetHandle handle, InternetDword option, void* buffer,
                 InternetDword* bufferLength);
// InternetCombineUrlA: RFC 3986 resolution; unless ICU_NO_ENCODE, spaces, control bytes and
// bytes of 0x80 and above are percent-encoded (only spaces with ICU_ENCODE_SPACES_ONLY); dot
// segments stay with ICU_NO_META.
bool CombineAddresses(const char* baseUrl, const char* relativeUrl, char* buffer,
                      InternetDword* bufferLength, InternetDword flags);

}  // namespace lumaclip::curl_wininet
