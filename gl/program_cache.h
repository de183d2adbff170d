// The programs a render data built from one source for different switch values, by the text
// of their switches. Bounded: the least recently used program goes when a new one would exceed
// the capacity. Every call needs the owning render data's context current.
#pragma once

#include <glbinding/gl/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace AESDK_OpenGL {

class ProgramCache {
  public:
    static constexpr std::size_t Capacity = 16;

    ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;
    ~ProgramCache() { Clear(); }

    // The program kept for key, now the most recently used; 0 when there is none.
    gl::GLuint Find(const std::string& key);
    // Keeps program for key (not kept yet), deleting the least recently used beyond capacity.
    void Insert(const std::string& key, gl::GLuint program);
    // Deletes every program kept.
    void Clear();
    std::size_t Size() const { return entries_.size(); }

  private:
    std::vector<std::pair<std::string, gl::GLuint>> entries_;  // most recently used last
};

}  // namespace AESDK_OpenGL
