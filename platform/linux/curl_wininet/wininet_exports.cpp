// The WinINet operations, exported by name from liblumaclip_wininet.so with WinINet's own
// signatures. Nothing else leaves the library, and no exception crosses this boundary: a failure
// of any kind is the operation's failure result (a null handle or FALSE).
#include <type_traits>

#include "platform/linux/curl_wininet/internet_objects.h"
#include "web/wininet_operations.h"

// Gives these functions default visibility, so they are exported by name; the visibility of
// everything else is set by the build.
#define LUMACLIP_EXPORT __attribute__((visibility("default")))

using lumaclip::InternetBool;
using lumaclip::InternetDword;
using lumaclip::InternetHandle;
namespace layer = lumaclip::curl_wininet;

extern "C" {

// Every argument is passed through; an exception becomes a null session handle.
LUMACLIP_EXPORT InternetHandle InternetOpenA(const char* agent, InternetDword accessType,
                                             const char* proxy, const char* proxyBypass,
                                             InternetDword flags) {
  try {
    return layer::OpenSession(agent, accessType, proxy, proxyBypass, flags);
  } catch (...) {
    return nullptr;
  }
}

// The connection is opened from the session with the server name, port, service and context; an
// exception yields a null handle.
LUMACLIP_EXPORT InternetHandle InternetConnectA(InternetHandle session, const char* serverName,
                                                uint16_t serverPort, const char* userName,
                                                const char* password, InternetDword service,
                                                InternetDword flags, uintptr_t context) {
  try {
    return layer::OpenConnection(session, serverName, serverPort, service, context);
  } catch (...) {
    return nullptr;
  }
}

// The verb, object name, version, referrer and accept types go to OpenRequest as given; an
// exception yields a null handle.
LUMACLIP_EXPORT InternetHandle HttpOpenRequestA(InternetHandle connection, const char* verb,
                                                const char* objectName, const char* version,
                                                const char* referrer, const char** acceptTypes,
                                                InternetDword flags, uintptr_t context) {
  try {
    return layer::OpenRequest(connection, verb, objectName, version, referrer, acceptTypes, flags,
                              context);
  } catch (...) {
    return nullptr;
  }
}

// The layer's bool becomes WinINet's 1 or 0, and an exception also yields 0.
LUMACLIP_EXPORT InternetBool HttpSendRequestA(InternetHandle request, const char* headers,
                                              InternetDword headersLength, void* optional,
                                              InternetDword optionalLength) {
  try {
    return layer::SendRequest(request, headers, headersLength, optional, optionalLength) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Any exception while reading is reported as a failed read (0).
LUMACLIP_EXPORT InternetBool InternetReadFile(InternetHandle file, void* buffer,
                                              InternetDword bytesToRead, InternetDword* bytesRead) {
  try {
    return layer::ReadResponse(file, buffer, bytesToRead, bytesRead) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The buffer and length follow the layer's copying rules; an exception is reported as 0.
LUMACLIP_EXPORT InternetBool HttpQueryInfoA(InternetHandle request, InternetDword infoLevel,
                                            void* buffer, InternetDword* bufferLength,
                                            InternetDword* index) {
  try {
    return layer::QueryResponse(request, infoLevel, buffer, bufferLength, index) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// A failed close and an exception both return 0.
LUMACLIP_EXPORT InternetBool InternetCloseHandle(InternetHandle handle) {
  try {
    return layer::CloseInternetHandle(handle) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// Null is a valid answer here (no previous callback), so failure is reported with WinINet's
// invalid-callback value instead.
LUMACLIP_EXPORT lumaclip::InternetStatusCallback InternetSetStatusCallbackA(
    InternetHandle handle, lumaclip::InternetStatusCallback callback) {
  try {
    return layer::SetStatusCallback(handle, callback);
  } catch (...) {
    return reinterpret_cast<lumaclip::InternetStatusCallback>(
        lumaclip::kInternetInvalidStatusCallback);
  }
}

// Any exception is reported as FALSE (0).
LUMACLIP_EXPORT InternetBool InternetQueryOptionA(InternetHandle handle, InternetDword option,
                                                  void* buffer, InternetDword* bufferLength) {
  try {
    return layer::QueryOption(handle, option, buffer, bufferLength) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

// The combined address is written into the caller's buffer by the layer; any exception returns 0.
LUMACLIP_EXPORT InternetBool InternetCombineUrlA(const char* baseUrl, const char* relativeUrl,
                                                 char* buffer, InternetDword* bufferLength,
                                                 InternetDword flags) {
  try {
    return layer::CombineAddresses(baseUrl, relativeUrl, buffer, bufferLength, flags) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"

// The exports must keep the exact types of the table that binds them.
static_assert(std::is_same_v<decltype(&InternetOpenA), lumaclip::InternetOpenAFunction>);
static_assert(std::is_same_v<decltype(&InternetConnectA), lumaclip::InternetConnectAFunction>);
static_assert(std::is_same_v<decltype(&HttpOpenRequestA), lumaclip::HttpOpenRequestAFunction>);
static_assert(std::is_same_v<decltype(&HttpSendRequestA), lumaclip::HttpSendRequestAFunction>);
static_assert(std::is_same_v<decltype(&InternetReadFile), lumaclip::InternetReadFileFunction>);
static_assert(std::is_same_v<decltype(&HttpQueryInfoA), lumaclip::HttpQueryInfoAFunction>);
static_assert(
    std::is_same_v<decltype(&InternetCloseHandle), lumaclip::InternetCloseHandleFunction>);
static_assert(std::is_same_v<decltype(&InternetSetStatusCallbackA),
                             lumaclip::InternetSetStatusCallbackAFunction>);
static_assert(
    std::is_same_v<decltype(&InternetQueryOptionA), lumaclip::InternetQueryOptionAFunction>);
static_assert(
    std::is_same_v<decltype(&InternetCombineUrlA), lumaclip::InternetCombineUrlAFunction>);
