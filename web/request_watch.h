// How a request is watched through the WinINet operations: the observer rides as the request's
// context and hears of redirects through the status callback, and the answer is read with
// HttpQueryInfoA and InternetQueryOptionA before the request closes.
#pragma once

#include "web/observed_request.h"
#include "web/web_exchange.h"

namespace lumaclip {

// Sets the exchange's context and status callback so that `observer` hears of every redirect.
void WatchWith(ExchangeRequest& request, RequestObserver& observer);

// What the open request `request` tells of its answer.
RequestAnswer QueryRequestAnswer(InternetHandle request);

}  // namespace lumaclip
