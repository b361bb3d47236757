// The handle table: a map from handle numbers to the objects behind them, behind one lock.
#include "platform/linux/curl_wininet/internet_handles.h"

#include <unordered_map>

namespace lumaclip::curl_wininet {
namespace {

// Handle numbers start here and rise in steps of 4.
constexpr uintptr_t kFirstHandle = 0xCC0004;

// One instance is shared by every handle. `next` only grows, so a number is never given out twice
// in a run.
struct Table {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
  uintptr_t next = 0;
};

Table& TheTable() {
  // Never destroyed: a handle may still be closed while the process exits.
  static Table* table = new Table;
  return *table;
}

}  // namespace

InternetHandle HandleTable::Add(std::shared_ptr<Object> object) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  // The post-increment gives the third handle (next = 2) the number kFirstHandle + 8.
  const uintptr_t number = kFirstHandle + 4 * table.next++;
  // The object learns its own handle before it enters the table, so any lookup already sees it
  // set.
  object->handle = reinterpret_cast<InternetHandle>(number);
  table.objects.emplace(number, std::move(object));
  return reinterpret_cast<InternetHandle>(number);
}

std::shared_ptr<Object> HandleTable::FindAny(InternetHandle handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  // A shared_ptr copy is returned, so the object outlives a concurrent Remove while the caller
  // uses it.
  return found == table.objects.end() ? nullptr : found->second;
}

std::shared_ptr<Object> HandleTable::FindObject(InternetHandle handle, Kind kind) {
  std::shared_ptr<Object> object = FindAny(handle);
  // The kind check is what lets Find use static_pointer_cast: the cast only ever sees an object of
  // the matching type.
  return object && object->kind == kind ? object : nullptr;
}

std::shared_ptr<Object> HandleTable::Remove(InternetHandle handle) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == table.objects.end()) return nullptr;
  // The object is handed back rather than destroyed here, so its destructor does not run under the
  // table lock.
  std::shared_ptr<Object> object = std::move(found->second);
  table.objects.erase(found);
  return object;
}

HandleTable& Handles() {
  static HandleTable handles;
  return handles;
}

InternetHandle AddChild(const std::shared_ptr<Object>& parent, std::shared_ptr<Object> child) {
  child->parent = parent;
  // The callback is copied once. Later changes to the parent's callback do not reach this child.
  child->callback.store(parent->callback.load());
  const InternetHandle handle = Handles().Add(std::move(child));
  // The child is in the table before it is listed under its parent.
  std::lock_guard<std::mutex> lock(parent->childrenMutex);
  parent->children.push_back(handle);
  return handle;
}

}  // namespace lumaclip::curl_wininet
