#include "batch/documents.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/own_outputs.hpp"

namespace korvel::batch {
namespace {

struct Entry {
    std::string name;
    bool is_directory = false;
};

struct Listing {
    std::vector<Entry> entries;  // documents and directories, in name order
    DocumentNames documents;
};

// Lists the directory open at `fd` (which it takes over). False when it
// cannot be read.
bool list_directory(int fd, Listing& listing) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            // A link counts as what it leads to, but a link to a directory is
            // not followed.
            struct stat st {};
            if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                type = DT_REG;
            } else if (S_ISDIR(st.st_mode) && e->d_type == DT_UNKNOWN) {
                struct stat own {};
                if (::fstatat(::dirfd(dir), e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode)) type = DT_DIR;
            }
        }
        if (type == DT_DIR) {
            listing.entries.push_back(Entry{std::string(name), true});
        } else if (type == DT_REG && has_document_extension(name)) {
            listing.entries.push_back(Entry{std::string(name), false});
            listing.documents.add(std::string(name));
        }
    }
    ::closedir(dir);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    listing.documents.seal();
    return true;
}

std::string joined(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

class Collector {
public:
    explicit Collector(bool include_outputs) : include_outputs_(include_outputs) {}

    void add_name(const std::string& name) {
        struct stat st {};
        if (!name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            add_tree(fd, name);
        } else {
            add_named(name);
        }
    }

    std::vector<Document> take() { return std::move(documents_); }

private:
    // The tree of the directory open at `fd` (-1: it could not be opened).
    void add_tree(int fd, const std::string& path) {
        Listing listing;
        // The subdirectories are opened from this one's descriptor, not by
        // their paths again.
        const int held = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (held < 0 || !list_directory(fd, listing)) {
            Document d;
            d.shown = path;
            d.skip_text = std::strerror(errno);
            d.skip_fails = true;
            documents_.push_back(std::move(d));
            if (held >= 0) ::close(held);
            else if (fd >= 0) ::close(fd);
            return;
        }
        for (const Entry& entry : listing.entries) {
            const std::string shown = joined(path, entry.name);
            if (entry.is_directory) {
                const int sub = ::openat(held, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                add_tree(sub, shown);
                continue;
            }
            Document d;
            d.shown = shown;
            d.directory = path;
            d.shown_directory = joined(path, "");
            d.name = entry.name;
            mark_output(d, listing.documents);
            documents_.push_back(std::move(d));
        }
        ::close(held);
    }

    // A document named as korvel takes it: korvel runs in its directory with
    // the last component.
    void add_named(const std::string& name) {
        Document d;
        d.shown = name;
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos) {
            d.directory.assign(1, '.');
            d.name = name;
        } else {
            d.directory = slash == 0 ? "/" : name.substr(0, slash);
            d.shown_directory = name.substr(0, slash + 1);
            d.name = name.substr(slash + 1);
        }
        // Only a name that ends in 5 can be an output: its directory is
        // listed then, once for a run of names in the same directory.
        const std::string korvel = korvel_name(d.name);
        if (!include_outputs_ && korvel.size() >= 2 && korvel.back() == '5') {
            if (d.directory != listed_path_ || !listed_) {
                listed_path_ = d.directory;
                listed_ = std::make_unique<Listing>();
                const int fd = ::open(d.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0 || !list_directory(fd, *listed_)) listed_->documents.seal();
            }
            mark_output(d, listed_->documents);
        }
        documents_.push_back(std::move(d));
    }

    void mark_output(Document& d, const DocumentNames& names) const {
        if (include_outputs_) return;
        if (const auto source = names.source_of(d.name)) d.skip_text = "skipped, the output of " + d.shown_directory + *source;
    }

    bool include_outputs_;
    std::vector<Document> documents_;
    std::string listed_path_;
    std::unique_ptr<Listing> listed_;
};

}  // namespace

std::vector<Document> collect_documents(const std::vector<std::string>& names, bool include_outputs) {
    Collector collector(include_outputs);
    for (const std::string& name : names) collector.add_name(name);
    return collector.take();
}

}  // namespace korvel::batch
