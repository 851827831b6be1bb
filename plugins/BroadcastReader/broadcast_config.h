#pragma once
// Where the broadcast receiver listens: the value "Address" of the registry
// key software\Lumivexor\plugins\broadcast, a udp:// address (unicast, or a
// multicast group the receiver joins), kDefaultAddress when it is not set.
#include <string>

namespace broadcast {

constexpr const char16_t* kKey = u"software\\Lumivexor\\plugins\\broadcast";
constexpr const char16_t* kValue = u"Address";
constexpr const char* kDefaultAddress = "udp://239.255.42.42:5004";

std::string configuredAddress();
// Only udp:// addresses are received; anything else (a file, a web page) is not.
bool acceptableAddress(const std::string& address);

}  // namespace broadcast
