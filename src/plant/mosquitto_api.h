#pragma once
// libmosquitto, loaded when a program first needs the broker and not before: every other
// command of zqctl starts without the MQTT and TLS libraries (and their relocations). The
// entry points keep libmosquitto's own names and types.

#include <mosquitto.h>

#include <string>

namespace plant {

struct MosquittoApi {
#define ZQ_MOSQUITTO_ENTRY_POINTS(X)                                                     \
    X(lib_init)                                                                          \
    X(lib_cleanup)                                                                       \
    X(strerror)                                                                          \
    X(connack_string)                                                                    \
    X(new)                                                                               \
    X(destroy)                                                                           \
    X(connect_callback_set)                                                              \
    X(disconnect_callback_set)                                                           \
    X(publish_callback_set)                                                              \
    X(log_callback_set) X(reconnect_delay_set) X(will_set) X(username_pw_set) X(tls_set) \
        X(connect) X(disconnect) X(loop_start) X(loop_stop) X(publish)
#define ZQ_MOSQUITTO_POINTER(name) decltype(&::mosquitto_##name) name##_ = nullptr;
    ZQ_MOSQUITTO_ENTRY_POINTS(ZQ_MOSQUITTO_POINTER)
#undef ZQ_MOSQUITTO_POINTER
};

// The library, loaded and initialised once; nothing, with the system's reason in `error`,
// when it cannot be.
const MosquittoApi* Mosquitto(std::string& error);

}  // namespace plant
