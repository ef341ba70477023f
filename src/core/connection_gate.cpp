#include "connection_gate.h"

#include "client_slots.h"
#include "poll_timeout.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <list>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace vone::core {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t LISTENER_TAG = 0;
constexpr std::uint64_t WAKE_TAG = 1;
constexpr int EVENTS_PER_WAIT = 64;
constexpr int ACCEPTS_PER_EVENT = 64;
constexpr std::size_t READ_PIECE = 4096;
constexpr rlim_t DESCRIPTORS_WANTED = 16384;

void raise_descriptor_limit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit {};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
            return;
        auto const wanted = std::min(limit.rlim_max, DESCRIPTORS_WANTED);
        if (limit.rlim_cur < wanted) {
            limit.rlim_cur = wanted;
            (void)::setrlimit(RLIMIT_NOFILE, &limit);
        }
    });
}

// Failures of one waiting connection (it was reset before we took it, its network went away): the
// next connection may well be accepted, so the gate goes on.
bool is_passing_accept_failure(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPERM:
        return true;
    default:
        return false;
    }
}

bool is_shortage(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

void set_blocking(int socket)
{
    if (int const flags = ::fcntl(socket, F_GETFL); flags >= 0 && (flags & O_NONBLOCK))
        (void)::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
}

// What the gate shares with the serving threads: the bounds on requests served at once, and the
// descriptor by which a thread that ends wakes the gate to hand its place to a waiting request.
struct Shared {
    Shared(std::size_t serving, std::size_t serving_per_address, UniqueFd wake)
        : serving(serving, serving_per_address)
        , wake(std::move(wake))
    {
    }
    ClientSlots serving;
    UniqueFd const wake;
};

// One place among the requests being served: freed, and the gate woken, when the serving thread ends.
class ServingTicket {
public:
    ServingTicket(std::shared_ptr<Shared> shared, ClientSlots::Slot slot)
        : m_shared(std::move(shared))
        , m_slot(std::move(slot))
    {
    }
    ServingTicket(ServingTicket&&) = default;
    ServingTicket& operator=(ServingTicket&&) = delete;
    ~ServingTicket()
    {
        if (!m_shared)
            return;
        m_slot.reset();
        std::uint64_t const one = 1;
        (void)!::write(m_shared->wake.get(), &one, sizeof one);
    }

private:
    std::shared_ptr<Shared> m_shared;
    ClientSlots::Slot m_slot;
};

struct Waiting {
    UniqueFd connection;
    std::string peer;
    Clock::time_point accepted_at;
    // The head deadline from acceptance; once the request is ready, the same time again from then, so
    // that a request that came in time is not lost while the serving threads are all busy.
    Clock::time_point deadline;
    std::string received;
    // Set once the request is ready for a serving thread; the gate no longer reads it then.
    std::optional<ReceivedHead> head;
};

class Gate {
public:
    Gate(UniqueFd listener, GateLimits const& limits, GateHooks hooks)
        : m_listener(std::move(listener))
        , m_limits(limits)
        , m_admit(std::move(hooks.admit))
        , m_serve(std::make_shared<std::function<void(Arrival)>>(std::move(hooks.serve)))
        , m_keep_running(std::move(hooks.keep_running))
    {
    }

    void run()
    {
        m_epoll = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
        UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!m_epoll.valid() || !wake.valid())
            return;
        m_shared = std::make_shared<Shared>(m_limits.serving, m_limits.serving_per_address, std::move(wake));
        if (int const flags = ::fcntl(m_listener.get(), F_GETFL); flags >= 0)
            (void)::fcntl(m_listener.get(), F_SETFL, flags | O_NONBLOCK);
        if (!watch(m_listener.get(), LISTENER_TAG) || !watch(m_shared->wake.get(), WAKE_TAG))
            return;

        epoll_event events[EVENTS_PER_WAIT];
        while (!m_failed && (!m_keep_running || m_keep_running())) {
            int const count = ::epoll_wait(m_epoll.get(), events, EVENTS_PER_WAIT, next_timeout(Clock::now()));
            if (count < 0 && errno != EINTR)
                return;
            // Connections first: accepting may close a waiting connection whose event is in this batch.
            for (int i = 0; i < count; ++i) {
                if (events[i].data.u64 > WAKE_TAG)
                    read_more(*static_cast<Waiting*>(events[i].data.ptr));
            }
            for (int i = 0; i < count; ++i) {
                if (events[i].data.u64 == LISTENER_TAG)
                    accept_waiting();
                else if (events[i].data.u64 == WAKE_TAG)
                    drain_wake();
            }
            auto const now = Clock::now();
            close_overdue(now);
            if (!m_listening && now >= m_listen_again)
                m_listening = watch(m_listener.get(), LISTENER_TAG);
            if (m_ready > 0)
                hand_over_ready();
        }
    }

private:
    bool watch(int fd, std::uint64_t tag)
    {
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.u64 = tag;
        return ::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, fd, &event) == 0;
    }

    // Milliseconds until the gate has something to do by itself, -1 for nothing: a gate that runs for
    // good sleeps until a connection or a serving thread wakes it.
    int next_timeout(Clock::time_point now) const
    {
        if (!m_keep_running && m_waiting.empty() && m_listening)
            return -1;
        auto until = m_keep_running ? now + m_limits.tick : Clock::time_point::max();
        for (auto const& entry : m_waiting)
            until = std::min(until, entry.deadline);
        if (!m_listening)
            until = std::min(until, m_listen_again);
        return milliseconds_until(until, now);
    }

    void accept_waiting()
    {
        for (int i = 0; i < ACCEPTS_PER_EVENT; ++i) {
            sockaddr_storage peer {};
            socklen_t length = sizeof peer;
            int const fd = ::accept4(m_listener.get(), reinterpret_cast<sockaddr*>(&peer), &length,
                SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                int const error = errno;
                if (error == EAGAIN || error == EWOULDBLOCK)
                    return;
                if (is_passing_accept_failure(error))
                    continue;
                if (is_shortage(error)) {
                    // A waiting connection gives its descriptor to the one in the queue; with none to
                    // give, accepting pauses for a tick rather than spinning on the ready listener.
                    if (!close_one_for_room())
                        pause_listening();
                    return;
                }
                m_failed = true;
                return;
            }
            UniqueFd connection(fd);
            auto const* address = reinterpret_cast<sockaddr const*>(&peer);
            if (m_admit && !m_admit(address))
                continue; // closed unanswered
            prepare_connection(fd);
            take(std::move(connection), peer_address_text(address));
        }
    }

    void pause_listening()
    {
        if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, m_listener.get(), nullptr) != 0)
            return;
        m_listening = false;
        m_listen_again = Clock::now() + m_limits.tick;
    }

    void take(UniqueFd connection, std::string peer)
    {
        if (waiting_of(peer) >= m_limits.waiting_per_address)
            close_oldest_of(peer);
        else if (m_waiting.size() >= m_limits.waiting)
            close_one_for_room();
        auto& entry = m_waiting.emplace_back();
        entry.connection = std::move(connection);
        entry.peer = std::move(peer);
        entry.accepted_at = Clock::now();
        entry.deadline = entry.accepted_at + m_limits.head_deadline;
        ++m_waiting_by_address[entry.peer];
        epoll_event event {};
        event.events = EPOLLIN;
        event.data.ptr = &entry;
        if (::epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, entry.connection.get(), &event) != 0)
            return forget(std::prev(m_waiting.end()));
        // A client's head has often come with its connection: read now, so that it is ready at once and
        // never taken for a slow one.
        read_more(entry);
    }

    std::size_t waiting_of(std::string const& peer) const
    {
        auto const found = m_waiting_by_address.find(peer);
        return found == m_waiting_by_address.end() ? 0 : found->second;
    }

    // Closes the oldest connection still reading its head of the address that holds the most of them;
    // when every one has its head, the oldest of all. False when none waits.
    bool close_one_for_room()
    {
        std::map<std::string_view, std::size_t> reading;
        std::size_t most = 0;
        for (auto const& entry : m_waiting) {
            if (!entry.head)
                most = std::max(most, ++reading[entry.peer]);
        }
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (most == 0 || (!it->head && reading[it->peer] == most)) {
                forget(it);
                return true;
            }
        }
        return false;
    }

    // Closes the oldest connection of peer that still reads its head, else its oldest one.
    void close_oldest_of(std::string const& peer)
    {
        auto oldest = m_waiting.end();
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->peer != peer)
                continue;
            if (!it->head)
                return forget(it);
            if (oldest == m_waiting.end())
                oldest = it;
        }
        if (oldest != m_waiting.end())
            forget(oldest);
    }

    void forget(std::list<Waiting>::iterator entry)
    {
        if (auto const found = m_waiting_by_address.find(entry->peer);
            found != m_waiting_by_address.end() && --found->second == 0)
            m_waiting_by_address.erase(found);
        // A connection still reading is taken out of the epoll set before it goes: closing its
        // descriptor would not do it while a child being started holds a copy until its exec, and an
        // event would then name a freed entry. A whole head was taken out when it became ready.
        if (entry->head)
            --m_ready;
        else
            (void)::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, entry->connection.get(), nullptr);
        m_waiting.erase(entry);
    }

    std::list<Waiting>::iterator position_of(Waiting const& entry)
    {
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (&*it == &entry)
                return it;
        }
        return m_waiting.end();
    }

    void read_more(Waiting& entry)
    {
        static constexpr std::string_view END = "\r\n\r\n";
        char buffer[READ_PIECE];
        // A head of at most the limit needs this many reads; the level-triggered set brings the rest.
        for (std::size_t round = 0; round <= m_limits.head_limit / READ_PIECE; ++round) {
            auto const wanted = std::min(sizeof buffer, m_limits.head_limit - entry.received.size());
            auto const got = ::recv(entry.connection.get(), buffer, wanted, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (got < 0 || (got == 0 && entry.received.empty()))
                return forget(position_of(entry));
            if (got == 0)
                return make_ready(entry, false); // the peer ended its side: judged on what came
            // Search from just before the new bytes, since the blank line may straddle two reads.
            auto const from = entry.received.size() >= 3 ? entry.received.size() - 3 : 0;
            entry.received.append(buffer, static_cast<std::size_t>(got));
            if (auto const end = entry.received.find(END, from); end != std::string::npos) {
                ReceivedHead head;
                head.rest = entry.received.substr(end + END.size());
                entry.received.resize(end + END.size());
                head.head = std::move(entry.received);
                head.complete = true;
                entry.head = std::move(head);
                return make_ready(entry, true);
            }
            if (entry.received.size() >= m_limits.head_limit)
                return make_ready(entry, false);
        }
    }

    void make_ready(Waiting& entry, bool complete)
    {
        if (!complete) {
            ReceivedHead head;
            head.head = std::move(entry.received);
            entry.head = std::move(head);
        }
        entry.received = std::string();
        entry.deadline = Clock::now() + m_limits.head_deadline;
        (void)::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, entry.connection.get(), nullptr);
        ++m_ready;
    }

    void drain_wake()
    {
        std::uint64_t count = 0;
        (void)!::read(m_shared->wake.get(), &count, sizeof count);
    }

    // Closes, unanswered, the connections whose deadline has passed.
    void close_overdue(Clock::time_point now)
    {
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            auto const next = std::next(it);
            if (it->deadline <= now)
                forget(it);
            it = next;
        }
    }

    // Gives each ready request, oldest first, a serving thread when its address and the server have a
    // place for it.
    void hand_over_ready()
    {
        for (auto it = m_waiting.begin(); it != m_waiting.end() && m_ready > 0;) {
            if (!it->head) {
                ++it;
                continue;
            }
            auto slot = m_shared->serving.try_acquire(it->peer);
            if (!slot) {
                if (m_shared->serving.active() >= m_limits.serving)
                    return;
                ++it;
                continue;
            }
            Arrival arrival { std::move(it->connection), std::move(*it->head), it->peer, it->accepted_at };
            it->head.reset();
            --m_ready;
            auto const next = std::next(it);
            forget(it);
            it = next;
            start_serving(std::move(arrival), ServingTicket(m_shared, std::move(*slot)));
        }
    }

    void start_serving(Arrival arrival, ServingTicket ticket)
    {
        set_blocking(arrival.connection.get());
        try {
            std::thread([serve = m_serve, arrival = std::move(arrival), ticket = std::move(ticket)]() mutable {
                try {
                    (*serve)(std::move(arrival));
                } catch (...) {
                    // A request that failed in an unforeseen way loses its answer; the server goes on.
                }
            }).detach();
        } catch (std::system_error const&) {
            // No thread for this request: its connection is closed and its place freed.
        }
    }

    UniqueFd m_listener;
    GateLimits const m_limits;
    std::function<bool(sockaddr const*)> const m_admit;
    std::shared_ptr<std::function<void(Arrival)>> const m_serve;
    std::function<bool()> const m_keep_running;
    std::shared_ptr<Shared> m_shared;
    UniqueFd m_epoll;
    // In the order of acceptance, so that the oldest come first.
    std::list<Waiting> m_waiting;
    std::map<std::string, std::size_t> m_waiting_by_address;
    std::size_t m_ready = 0;
    bool m_listening = true;
    Clock::time_point m_listen_again;
    bool m_failed = false;
};

} // namespace

void run_connection_gate(UniqueFd listener, GateLimits const& limits, GateHooks hooks)
{
    raise_descriptor_limit();
    Gate(std::move(listener), limits, std::move(hooks)).run();
}

std::string peer_address_text(sockaddr const* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET) {
        auto const* v4 = reinterpret_cast<sockaddr_in const*>(address);
        if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text))
            return text;
    } else if (address && address->sa_family == AF_INET6) {
        auto const* v6 = reinterpret_cast<sockaddr_in6 const*>(address);
        if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text))
            return text;
    }
    return "127.0.0.1";
}

} // namespace vone::core
