#pragma once
// The host layer: everything korvel asks of the operating system goes through
// the services collected here. Tests swap them for fakes (fault injection,
// in-memory standard streams) with `install`.

namespace korvel::platform {

struct Streams;     // standard handles, command tail, version, signals
struct FileSystem;  // documents, directories, drives
struct Terminal;    // screen and keyboard of a console side

struct Platform {
    Streams* streams = nullptr;
    FileSystem* files = nullptr;
    Terminal* terminal = nullptr;
};

// The services in use. Starts as the host's own.
Platform& current();

// The host's own services.
Platform host();

// Replaces the services in use and gives back the previous ones.
Platform install(Platform replacement);

inline Streams& streams() { return *current().streams; }
inline FileSystem& files() { return *current().files; }
inline Terminal& terminal() { return *current().terminal; }

}  // namespace korvel::platform
