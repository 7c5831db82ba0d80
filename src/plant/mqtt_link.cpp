/*
 * Wraps one libmosquitto client. The constructor makes the client and registers four static
 * callbacks, with the MqttLink as their user data. start sets the will, credentials and TLS,
 * connects, starts libmosquitto's network thread, then waits on answered_. The callbacks run on
 * that thread and record, under mutex_, the CONNACK code, an early disconnection, the first
 * OpenSSL error and delivery of the latest publish, each followed by notify_all. publish and stop
 * run on the caller's thread.
 */
#include "plant/mqtt_link.h"

#include <chrono>
#include <cstring>

#include "plant/mosquitto_api.h"

namespace plant {

namespace {

constexpr int kKeepAliveSeconds = 10;
constexpr int kQos = 1;
constexpr const char* kSystemCertificates = "/etc/ssl/certs";

// MOSQ_ERR_ERRNO means the reason is in errno, which the library's own text would not give.
std::string errorText(const MosquittoApi& mq, int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mq.strerror_(rc);
}

}  // namespace

MqttLink::MqttLink(BrokerOptions options)
    : options_(std::move(options)), mq_(Mosquitto(loadError_)) {
    if (!mq_) return;
    // A clean session, with this object as the user data through which the static callbacks find
    // the link. A null client leaves start reporting it.
    mosq_ = mq_->new_(options_.clientId.c_str(), true, this);
    if (!mosq_) return;
    mq_->connect_callback_set_(mosq_, &MqttLink::onConnect);
    mq_->disconnect_callback_set_(mosq_, &MqttLink::onDisconnect);
    mq_->publish_callback_set_(mosq_, &MqttLink::onPublish);
    mq_->log_callback_set_(mosq_, &MqttLink::onLog);
    // After the broker goes away: tried again after 1 s, 2 s, ... at most 5 s between tries,
    // so a broker back for a few seconds between restarts is found (it once waited half a
    // minute while the broker was up). The waits start again from 1 s once it answers.
    mq_->reconnect_delay_set_(mosq_, 1, 5, false);
}

MqttLink::~MqttLink() {
    if (!mosq_) return;
    // Without a running loop there is no connection to close. With one, it is disconnected and its
    // thread stopped by force before the client is freed.
    if (looping_) {
        mq_->disconnect_(mosq_);
        mq_->loop_stop_(mosq_, true);
    }
    mq_->destroy_(mosq_);
}

std::string MqttLink::start(int timeoutMs) {
    if (!mq_) return "the MQTT library: " + loadError_;
    if (!mosq_) return "the MQTT client could not be made";
    const std::string broker = options_.host + ":" + std::to_string(options_.port);
    // The will must be set before connecting, since it travels in the connection request: the 5
    // bytes "false", retained, at QoS 1.
    int rc = mq_->will_set_(mosq_, options_.willTopic.c_str(), 5, "false", kQos, true);
    if (rc != MOSQ_ERR_SUCCESS) return "the last will is refused: " + errorText(*mq_, rc);
    if (options_.username) {
        rc = mq_->username_pw_set_(mosq_, options_.username->c_str(),
                                   options_.password ? options_.password->c_str() : nullptr);
        if (rc != MOSQ_ERR_SUCCESS) return "the user name is refused: " + errorText(*mq_, rc);
    }
#ifdef _WIN32
    // OpenSSL on Windows has no certificates of the system's to trust.
    if (options_.tls && !options_.tlsCaFile)
        return "TLS on Windows needs the plant's CA certificate file named (tls_ca, --tls-ca)";
#endif
    if (options_.tlsCaFile || options_.tls) {
        // Without a certificate file of its own, the system's trusted certificates.
        const char* systemCertificates = options_.tlsCaFile ? nullptr : kSystemCertificates;
        rc = mq_->tls_set_(mosq_, options_.tlsCaFile ? options_.tlsCaFile->c_str() : nullptr,
                           systemCertificates, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return "TLS with the certificates " +
                   (options_.tlsCaFile ? *options_.tlsCaFile : std::string(kSystemCertificates)) +
                   ": " + errorText(*mq_, rc);
    }
    rc = mq_->connect_(mosq_, options_.host.c_str(), options_.port, kKeepAliveSeconds);
    // connect itself failed in TLS; onLog may already have caught OpenSSL's reason, read under the
    // lock because the network thread writes it.
    if (rc == MOSQ_ERR_TLS) {
        std::lock_guard lock(mutex_);
        return "TLS with broker " + broker + " failed" +
               (tlsError_.empty() ? std::string(" (its certificate?)") : ": " + tlsError_);
    }
    if (rc != MOSQ_ERR_SUCCESS) return "broker " + broker + " unreachable: " + errorText(*mq_, rc);
    rc = mq_->loop_start_(mosq_);
    if (rc != MOSQ_ERR_SUCCESS) return "the MQTT client's thread: " + errorText(*mq_, rc);
    looping_ = true;
    std::unique_lock lock(mutex_);
    // The broker's answer, the connection closed before it, or a TLS handshake that failed
    // (which libmosquitto may only log while it tries again).
    answered_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        // The predicate is checked first, so an answer that came before this wait began is not
        // missed.
        return connackCode_.has_value() || closedBeforeAnswer_ || !tlsError_.empty();
    });
    if (!connackCode_) {
        if (!tlsError_.empty()) return "TLS with broker " + broker + " failed: " + tlsError_;
        if (closedBeforeAnswer_)
            return "broker " + broker + " closed the connection before answering it";
        return "broker " + broker + " did not answer the connection";
    }
    // A CONNACK code other than 0 is the broker's refusal, worded by connack_string.
    if (*connackCode_ != 0)
        return "broker " + broker +
               " refused the connection: " + mq_->connack_string_(*connackCode_);
    return {};
}

bool MqttLink::publish(const std::string& topic, const std::string& payload, bool retain) {
    // Only while the broker has taken the connection; connected_ is atomic, so no lock is needed
    // to read it.
    if (!mosq_ || !connected_) return false;
    int mid = 0;
    const int rc = mq_->publish_(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), kQos, retain);
    if (rc != MOSQ_ERR_SUCCESS) return false;
    std::lock_guard lock(mutex_);
    // Only the latest message id is tracked: onPublish sets lastSent_ when that one is reported
    // sent, and stop waits for it.
    lastMid_ = mid;
    lastSent_ = false;
    return true;
}

void MqttLink::stop(int waitMs) {
    if (!mosq_ || !looping_) return;
    if (publish(options_.willTopic, "false", true)) {
        // A clean stop says so before it goes: the message leaves before the disconnection.
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return lastSent_; });
    }
    mq_->disconnect_(mosq_);
    // Without force, loop_stop waits for the network thread to end, which the disconnection lets
    // it do.
    mq_->loop_stop_(mosq_, false);
    looping_ = false;
}

void MqttLink::onConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    {
        std::lock_guard lock(link->mutex_);
        // Every CONNACK, refused or not, is recorded for start; only code 0 marks the link
        // connected and raises connectedAnew_ for takeConnected.
        link->connackCode_ = rc;
    }
    if (rc == 0) {
        link->connected_ = true;
        link->connectedAnew_ = true;
    }
    link->answered_.notify_all();
}

void MqttLink::onDisconnect(mosquitto*, void* self, int) {
    auto* link = static_cast<MqttLink*>(self);
    link->connected_ = false;
    {
        std::lock_guard lock(link->mutex_);
        // Only a disconnection before any CONNACK counts as closed before answering; later ones
        // merely clear connected_.
        if (!link->connackCode_) link->closedBeforeAnswer_ = true;
    }
    link->answered_.notify_all();
}

void MqttLink::onLog(mosquitto*, void* self, int, const char* text) {
    // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
    const std::string line = text ? text : "";
    // Only OpenSSL error lines count. The text after the last colon is kept, here "certificate
    // verify failed", and only the first such error is kept.
    if (line.rfind("OpenSSL Error", 0) != 0) return;
    auto* link = static_cast<MqttLink*>(self);
    const std::size_t last = line.rfind(':');
    {
        std::lock_guard lock(link->mutex_);
        if (link->tlsError_.empty())
            link->tlsError_ = line.substr(last == std::string::npos ? 0 : last + 1);
    }
    link->answered_.notify_all();
}

void MqttLink::onPublish(mosquitto*, void* self, int mid) {
    auto* link = static_cast<MqttLink*>(self);
    {
        std::lock_guard lock(link->mutex_);
        // Reports for earlier message ids are ignored, since stop waits only on the latest.
        if (mid == link->lastMid_) link->lastSent_ = true;
    }
    link->answered_.notify_all();
}

}  // namespace plant
