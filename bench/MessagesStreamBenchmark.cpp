// Messages per second through a pair of MessagesStreams over a real local socket: frame, encrypt,
// write, read, decrypt, parse. A frame that derived its key with the 1000-iteration PBKDF2 on each
// side could be no cheaper than two bare derivations: that is the floor reported next to the
// measured rate ("of_floor" is the measured rate as a multiple of it). Crypto caches derived keys,
// so a message now costs a fraction of the floor and of_floor is well above 1.
#include "core/Crypto.h"
#include "ipc/MessagesStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>

#include <array>
#include <memory>

namespace {

// One PBKDF2 derivation as Crypto does it for every frame, without anything around it.
void deriveOnce(mbedtls_md_context_t& hmac)
{
    const std::string& password = Crypto::provider;
    std::array<unsigned char, 32> salt {};
    std::array<unsigned char, 32> key {};
    mbedtls_pkcs5_pbkdf2_hmac(&hmac, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
        salt.data(), salt.size(), Crypto::Iterations, key.size(), key.data());
    benchmark::DoNotOptimize(key.data());
}

// Seconds per message that the two key derivations alone take, measured just before each run so
// that both figures see the same machine load.
double floorSecondsPerMessage()
{
    mbedtls_md_context_t hmac;
    mbedtls_md_init(&hmac);
    mbedtls_md_setup(&hmac, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    const int rounds = 200;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        deriveOnce(hmac);
    }
    const double perDerivation = static_cast<double>(timer.nsecsElapsed()) / 1e9 / rounds;
    mbedtls_md_free(&hmac);
    return 2 * perDerivation;
}

// Two connected streams: the client end sends, the server end receives.
class StreamPair {
public:
    StreamPair()
    {
        m_server.listen(m_directory.filePath(QStringLiteral("bench")));
        m_client.connectToServer(m_server.fullServerName());
        m_client.waitForConnected(5000);
        m_server.waitForNewConnection(5000);
        m_accepted = m_server.nextPendingConnection();
        m_sender = std::make_unique<MessagesStream>(&m_client, nullptr);
        m_receiver = std::make_unique<MessagesStream>(m_accepted, nullptr);
        QObject::connect(m_receiver.get(), &MessagesStream::received, [this](const QVariantMap&) { ++m_received; });
    }

    bool ok() const { return m_accepted != nullptr; }

    // Sends one message and runs the event loop until it has been decoded on the other side.
    void roundTrip(const QVariantMap& message)
    {
        const long long target = m_received + 1;
        m_sender->send(message);
        while (m_received < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    QTemporaryDir m_directory;
    QLocalServer m_server;
    QLocalSocket m_client;
    QLocalSocket* m_accepted = nullptr;
    std::unique_ptr<MessagesStream> m_sender;
    std::unique_ptr<MessagesStream> m_receiver;
    long long m_received = 0;
};

void runStream(benchmark::State& state, const QVariantMap& message)
{
    StreamPair pair;
    if (!pair.ok()) {
        state.SkipWithError("no local socket pair");
        return;
    }
    const double floor = floorSecondsPerMessage();
    for (auto _ : state) {
        pair.roundTrip(message);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["floor_msgs_per_s"] = 1.0 / floor;
    // iterations * floor / elapsed = measured rate / floor rate.
    state.counters["of_floor"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * floor, benchmark::Counter::kIsRate);
    state.counters["frame_bytes"] = MessagesStream::serialize(message).size();
}

void BM_StreamStatisticsNotification(benchmark::State& state)
{
    runStream(state,
        { { QStringLiteral("notification"), QStringLiteral("VPN_STATISTICS") },
            { QStringLiteral("uid"), QStringLiteral("nl-ams-1") }, { QStringLiteral("recv_delta"), 123456 },
            { QStringLiteral("sent_delta"), 65432 } });
}
BENCHMARK(BM_StreamStatisticsNotification)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StreamConnectCommand(benchmark::State& state)
{
    // A configuration of the usual size: directives plus a CA, a certificate and a key inline.
    QString configuration = QStringLiteral("client\ndev tun\nproto udp\nremote 192.0.2.10 1194\n");
    for (const char* tag : { "ca", "cert", "key" }) {
        configuration += QStringLiteral("<%1>\n%2</%1>\n").arg(QLatin1String(tag), QString(1600, QLatin1Char('M')));
    }
    runStream(state,
        { { QStringLiteral("command"), QStringLiteral("VPN_CONNECT") },
            { QStringLiteral("configuration"),
                QVariantMap { { QStringLiteral("uid"), QStringLiteral("nl-ams-1") },
                    { QStringLiteral("name"), QStringLiteral("Amsterdam") },
                    { QStringLiteral("configuration"), configuration },
                    { QStringLiteral("username"), QStringLiteral("user") },
                    { QStringLiteral("password"), QStringLiteral("password") } } } });
}
BENCHMARK(BM_StreamConnectCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor itself: one derivation for the sender and one for the receiver per message.
void BM_TwoKeyDerivationsFloor(benchmark::State& state)
{
    mbedtls_md_context_t hmac;
    mbedtls_md_init(&hmac);
    mbedtls_md_setup(&hmac, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    for (auto _ : state) {
        deriveOnce(hmac);
        deriveOnce(hmac);
    }
    mbedtls_md_free(&hmac);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TwoKeyDerivationsFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Crypto::initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
