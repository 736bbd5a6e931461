#pragma once

#include <QString>

#include <utility>

struct sockaddr_un;

// The client end of a local socket that only this user's processes take part in. Without a runtime
// folder the socket lies in the temporary folder, which all users share: another user may put a
// socket, or a link to one, at its place there, and root may listen or connect anywhere.
namespace UserSocket {

// A connected socket's descriptor, closed with this object.
class Connection
{
public:
    Connection() = default;
    explicit Connection(int descriptor) : m_descriptor(descriptor) {}
    ~Connection() { reset(); }
    Connection(Connection &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Connection &operator=(Connection &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_descriptor = std::exchange(other.m_descriptor, -1);
        }
        return *this;
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    void reset();

private:
    int m_descriptor = -1;
};

enum class Reach {
    nobody,    // nothing of this user's listens at the place
    busy,      // a socket of this user's is there, but took no connection now (its queue is full,
               // or the connection failed otherwise): whoever listens is there all the same
    connected, // connected to a process of this user's
};

struct Attempt
{
    Reach reach = Reach::nobody;
    Connection connection; // open when connected; non-blocking
    bool refused = false;  // nobody: a socket of this user's is there that no process listens on
                           // (its instance has gone)
};

// Connects without waiting to the socket at path, and only where the path itself names a socket of
// this user's: a link there is not followed, and anything else is nobody's, left as it is. Only a
// refusal, or nothing at the place, means that nobody listens on a socket of this user's.
Attempt connect(const QString &path);

// Whether the process at the other end of a connected local socket is this user's.
bool ofThisUser(int descriptor);

// The address of the socket at path, or false with the reason in *problem.
bool addressOf(const QString &path, sockaddr_un *address, QString *problem);

} // namespace UserSocket
