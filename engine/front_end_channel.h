// What the program and its front-end helper say to each other: the
// descriptors the helper is given, one request per document (the argument
// vector, the document's descriptor and that of the file to write) and one
// answer.
#pragma once

#include <sys/socket.h>

#include <cstddef>

namespace engine {

// Each document reaches the helper as an open descriptor, installed there as
// this one, and the front end reads it by this path: whatever bytes the
// document's own name holds, the front end reads exactly the file the run
// opened.
inline constexpr int kFrontEndSourceDescriptor = 3;
inline constexpr char kFrontEndSourcePath[] = "/dev/fd/3";
// The file the front end writes may come the same way, installed as this
// one: GhostPDL takes its arguments as UTF-8 and drops every byte of a name
// that is not (a temporary folder named in Latin-1), so the PDF is named to
// it by this path, never by the folder's.
inline constexpr int kFrontEndOutputDescriptor = 5;
inline constexpr char kFrontEndOutputPath[] = "/dev/fd/5";

// The helper's end of its channel to the program: a sequenced-packet socket
// that carries one request (the argument vector, NUL-terminated strings, the
// document's descriptor and, when it has one, the output's) and one answer
// (one byte) per document.
inline constexpr int kFrontEndChannelDescriptor = 4;
inline constexpr size_t kFrontEndRequestLimit = 64 * 1024;
// The descriptors one request carries at most: the document's, then the
// output's.
inline constexpr int kFrontEndRequestDescriptors = 2;

// A request of the channel as sendmsg and recvmsg take it: the payload
// `data` and room for the descriptors it carries.
class FrontEndRequestMessage {
 public:
  FrontEndRequestMessage(void* data, size_t size) : payload_{data, size} {
    message_.msg_iov = &payload_;
    message_.msg_iovlen = 1;
    message_.msg_control = control_;
    message_.msg_controllen = sizeof control_;
  }
  FrontEndRequestMessage(const FrontEndRequestMessage&) = delete;
  FrontEndRequestMessage& operator=(const FrontEndRequestMessage&) = delete;
  msghdr* message() { return &message_; }

 private:
  iovec payload_;
  alignas(cmsghdr) char control_[CMSG_SPACE(kFrontEndRequestDescriptors * sizeof(int))] = {};
  msghdr message_{};
};

// The helper's answer to a request: one byte, and for some answers a second
// one.
inline constexpr size_t kFrontEndAnswerLimit = 2;
inline constexpr char kFrontEndAnswerConverted = 0;  // RunFrontEnd gave 0
inline constexpr char kFrontEndAnswerFailed = 1;     // RunFrontEnd failed
// GhostPDL was refused memory by the limit: it leaves out what it cannot
// hold (a huge image) and finishes a PDF that is not the document.
inline constexpr char kFrontEndAnswerOutOfMemory = 3;
// A file GhostPDL wrote was refused room (GhostPDL itself may still report
// success). The second byte is the errno value of the refusal: ENOSPC,
// EDQUOT or EFBIG.
inline constexpr char kFrontEndAnswerNoSpace = 4;
// The helper's exit status when its arguments, its limits or a request could
// not be taken. At the end of its channel it exits with 0.
inline constexpr int kFrontEndHelperUnusable = 2;

}  // namespace engine
