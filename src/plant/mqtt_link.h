#pragma once
// The monitor's connection to the plant's MQTT broker (libmosquitto): a last will that marks
// the monitor offline, reconnection with back-off when the broker goes away, and publishing
// from the monitor's own thread while libmosquitto's thread keeps the network going.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

struct mosquitto;

namespace plant {

struct MosquittoApi;

struct BrokerOptions {
    std::string host;
    int port = 1883;
    std::string clientId;
    std::optional<std::string> username, password;
    std::optional<std::string> tlsCaFile;
    bool tls = false;  // mqtts://: TLS, with the system's certificates unless tlsCaFile names some
    std::string willTopic;  // gets "false", retained, when the monitor vanishes
};

class MqttLink {
  public:
    explicit MqttLink(BrokerOptions options);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Connects and waits (at most `timeoutMs`) for the broker's answer: empty when the broker
    // took the connection, else what went wrong, in one line.
    std::string start(int timeoutMs);
    // Queued for the broker; false when it could not be (not connected: the state is sent
    // again after reconnecting).
    bool publish(const std::string& topic, const std::string& payload, bool retain);
    // True once after each connection the broker took since the last call.
    bool takeConnected() { return connectedAnew_.exchange(false); }
    bool connected() const { return connected_; }
    // Whether its network thread runs: it then reconnects by itself.
    bool started() const { return looping_; }
    // Says "false" on the will's topic, waits (at most `waitMs`) for it to leave, and
    // disconnects.
    void stop(int waitMs = 5000);

  private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    BrokerOptions options_;
    std::string loadError_;
    const MosquittoApi* mq_;
    mosquitto* mosq_ = nullptr;
    bool looping_ = false;
    std::atomic<bool> connected_{false}, connectedAnew_{false};
    std::mutex mutex_;
    std::condition_variable answered_;
    std::optional<int> connackCode_;
    bool closedBeforeAnswer_ = false;
    std::string tlsError_;  // what OpenSSL said last
    int lastMid_ = -1;
    bool lastSent_ = false;
};

}  // namespace plant
