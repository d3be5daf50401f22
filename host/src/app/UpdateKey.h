#pragma once

namespace lumora {

// The update signature key the program trusts when LUMORA_UPDATE_PUBKEY is
// not set: base64 of a minisign public-key file (key id 7C27C1F739CBFCDB).
// This is the development key; its secret half is kept outside the
// repository, and a release build sets its own public key here.
inline constexpr const char *DefaultUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgN0MyN0MxRjczOUNCRkNEQgpSV1RiL01zNTk4RW5mQWZm"
    "MEVkVHNOQmVUcVY4YlRTVk4wcU5lamlSOG1RY2ZKQ2hWRk42UEpWaAo=";

}  // namespace lumora
