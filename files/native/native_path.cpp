/*
 * Takes native path strings apart at the first colon or at a leading pair of backslashes, and puts
 * them back together. NativePathSplitBytes is the base: joining and finding the folder part work
 * on its three pieces, while the root test, the absolute test and the long prefix look at the
 * bytes themselves. The functions share no state and read nothing from disk, so a path need not
 * exist.
 */
#include "files/native/native_path.h"

namespace {
bool StartsWithTwoBackslashes(std::string_view path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// Directory and leaf of what follows the root: the last backslash divides them.
void SplitRest(std::string_view rest, NativePathParts& parts) {
  const size_t slash = rest.rfind('\\');
  if (slash == std::string_view::npos) {
    parts.leaf.assign(rest);
  } else {
    parts.directory.assign(rest.substr(0, slash + 1));
    parts.leaf.assign(rest.substr(slash + 1));
  }
}
}  // namespace

NativePathParts NativePathSplitBytes(std::string_view path) {
  NativePathParts parts;
  const size_t colon = path.find(':');
  const bool share = colon == std::string_view::npos && StartsWithTwoBackslashes(path);
  if (colon == std::string_view::npos && !share) {
    parts.leaf.assign(path);
    return parts;
  }
  if (share) {
    if (path.size() > 1) {
      parts.root.assign(path.substr(0, 2));
      SplitRest(path.substr(2), parts);
    }
    return parts;
  }
  if (path.size() > colon + 2) {
    parts.root.assign(path.substr(0, colon + 2));
    SplitRest(path.substr(colon + 2), parts);
    return parts;
  }
  // A bare drive ("C:" or "C:\"): root and leaf are the drive.
  parts.root.assign(path.size() >= 2 && path[1] == '\\' ? path.substr(0, 1)
                                                        : path.substr(0, colon + 1));
  parts.leaf = parts.root;
  return parts;
}

std::string NativePathJoinBytes(std::string_view base, std::string_view relative, bool inside) {
  const NativePathParts rel = NativePathSplitBytes(relative);
  // A colon anywhere in the relative path gives it a root, and the base is then ignored.
  if (!rel.root.empty()) return std::string(relative);
  std::string joined;
  if (inside) {
    joined.reserve(base.size() + 1 + relative.size());
    joined.append(base).append(NativePathLiteral::Separator).append(relative);
  } else {
    const NativePathParts b = NativePathSplitBytes(base);
    joined.append(b.root).append(b.directory).append(relative);
  }
  return joined;
}

std::string_view PathStripTrailingBackslashBytes(std::string_view path) {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return path;
}

std::string PathFolderPartBytes(std::string_view path) {
  const NativePathParts parts = NativePathSplitBytes(path);
  if (parts.directory.empty()) return parts.root;
  std::string folder = parts.root;
  folder.append(PathStripTrailingBackslashBytes(parts.directory));
  return folder;
}

std::string NativePathWithLongPrefixBytes(std::string_view path) {
  // The size is in UTF-8 bytes, which are at least as many as the UTF-16 units, so text outside
  // ASCII may get the prefix earlier than its unit count asks, but not later.
  if (path.size() < kLongPathThreshold) return std::string(path);
  std::string prefixed;
  if (StartsWithTwoBackslashes(path)) {
    // A path already in the long form is left as it is.
    if (path.substr(0, NativePathLiteral::LongPrefix.size()) == NativePathLiteral::LongPrefix)
      return std::string(path);
    prefixed.reserve(NativePathLiteral::LongUNCPrefix.size() + path.size());
    prefixed.append(NativePathLiteral::LongUNCPrefix).append(path.substr(2));
  } else {
    prefixed.reserve(NativePathLiteral::LongPrefix.size() + path.size());
    prefixed.append(NativePathLiteral::LongPrefix).append(path);
  }
  return prefixed;
}

bool NativePathIsAbsolute(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') || StartsWithTwoBackslashes(path);
}

bool NativePathIsRoot(std::string_view path) {
  if (StartsWithTwoBackslashes(path)) {
    // Pieces between backslashes, a trailing backslash adding none:
    // "", "", server, share.
    std::string_view rest = path.substr(2);
    if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
    size_t pieces = 2;
    // \\srv\share leaves srv\share, so 2 + 1 + 1 backslash = 4 pieces; \\srv gives 3, and the bare
    // pair stays at 2.
    if (!rest.empty() || path.size() > 2) {
      pieces += 1;
      for (char c : rest)
        if (c == '\\') ++pieces;
    }
    return pieces == 4;
  }
  return path.size() >= 2 && path.size() <= 3 && path[1] == ':';
}

bool NativePathBytesValid(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}
