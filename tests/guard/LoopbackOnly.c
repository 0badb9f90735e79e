/* Preloaded into a program under test (LD_PRELOAD): every connection it opens and every datagram it
 * addresses must go to loopback. Anything else is refused before it reaches the network (EPERM, as a
 * local firewall answers) and recorded; so is a name lookup, which would ask a name server, unless
 * the name is a numeric address or "localhost". Connections to loopback are recorded too, which shows
 * that the guard was in place.
 *
 * The records are lines appended to the file named by LOOPBACK_ONLY_LOG (standard error without it):
 *   allowed connect 127.0.0.1:41653
 *   refused connect 192.168.1.23:10125
 *   refused sendto 192.168.1.1:53
 *   refused lookup gateway.example
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

static int is_inet(const struct sockaddr* address)
{
    return address && (address->sa_family == AF_INET || address->sa_family == AF_INET6);
}

/* Loopback, or not an internet address at all (local sockets, netlink, AF_UNSPEC). */
static int goes_to_loopback(const struct sockaddr* address, socklen_t length)
{
    if (!is_inet(address))
        return 1;
    if (address->sa_family == AF_INET) {
        if (length < (socklen_t)sizeof(struct sockaddr_in))
            return 0;
        const struct sockaddr_in* v4 = (const struct sockaddr_in*)address;
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (length < (socklen_t)sizeof(struct sockaddr_in6))
        return 0;
    const struct sockaddr_in6* v6 = (const struct sockaddr_in6*)address;
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
        return 1;
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
}

static void record_line(const char* line)
{
    const char* path = getenv("LOOPBACK_ONLY_LOG");
    int fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : 2;
    if (fd < 0)
        return;
    /* One write per line: with O_APPEND the lines of several threads do not mix. */
    ssize_t ignored = write(fd, line, strlen(line));
    (void)ignored;
    if (fd != 2)
        close(fd);
}

static void record(const char* verdict, const char* call, const struct sockaddr* address)
{
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (address->sa_family == AF_INET) {
        const struct sockaddr_in* v4 = (const struct sockaddr_in*)address;
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else {
        const struct sockaddr_in6* v6 = (const struct sockaddr_in6*)address;
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    char line[160];
    snprintf(line, sizeof line, "%s %s %s:%u\n", verdict, call, host, port);
    record_line(line);
}

static int refuse(const char* call, const struct sockaddr* address)
{
    record("refused", call, address);
    errno = EPERM;
    return -1;
}

int connect(int fd, const struct sockaddr* address, socklen_t length)
{
    static int (*real)(int, const struct sockaddr*, socklen_t);
    if (!real)
        real = (int (*)(int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "connect");
    if (!goes_to_loopback(address, length))
        return refuse("connect", address);
    if (is_inet(address))
        record("allowed", "connect", address);
    return real(fd, address, length);
}

ssize_t sendto(int fd, const void* buffer, size_t size, int flags, const struct sockaddr* address, socklen_t length)
{
    static ssize_t (*real)(int, const void*, size_t, int, const struct sockaddr*, socklen_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t, int, const struct sockaddr*, socklen_t))dlsym(RTLD_NEXT, "sendto");
    if (address && !goes_to_loopback(address, length))
        return refuse("sendto", address);
    return real(fd, buffer, size, flags, address, length);
}

ssize_t sendmsg(int fd, const struct msghdr* message, int flags)
{
    static ssize_t (*real)(int, const struct msghdr*, int);
    if (!real)
        real = (ssize_t(*)(int, const struct msghdr*, int))dlsym(RTLD_NEXT, "sendmsg");
    if (message && message->msg_name && !goes_to_loopback((const struct sockaddr*)message->msg_name, message->msg_namelen))
        return refuse("sendmsg", (const struct sockaddr*)message->msg_name);
    return real(fd, message, flags);
}

int sendmmsg(int fd, struct mmsghdr* messages, unsigned int count, int flags)
{
    static int (*real)(int, struct mmsghdr*, unsigned int, int);
    if (!real)
        real = (int (*)(int, struct mmsghdr*, unsigned int, int))dlsym(RTLD_NEXT, "sendmmsg");
    for (unsigned int i = 0; messages && i < count; ++i) {
        const struct msghdr* m = &messages[i].msg_hdr;
        if (m->msg_name && !goes_to_loopback((const struct sockaddr*)m->msg_name, m->msg_namelen))
            return refuse("sendmmsg", (const struct sockaddr*)m->msg_name);
    }
    return real(fd, messages, count, flags);
}

/* The system's resolver talks to the name server through internal calls that the wrappers above do
 * not see: a lookup of a real name is stopped here instead. */
int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result)
{
    static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    if (!real)
        real = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
    if (node) {
        unsigned char buffer[sizeof(struct in6_addr)];
        int numeric = inet_pton(AF_INET, node, buffer) == 1 || inet_pton(AF_INET6, node, buffer) == 1;
        if (!numeric && strcasecmp(node, "localhost") != 0) {
            char line[320];
            snprintf(line, sizeof line, "refused lookup %.250s\n", node);
            record_line(line);
            return EAI_NONAME;
        }
    }
    return real(node, service, hints, result);
}
