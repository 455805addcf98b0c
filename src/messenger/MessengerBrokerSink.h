#pragma once
// What the messenger does with the chat publishes of its broker connection (MessengerMQ): a new
// message is read, filed in the message cache and announced with TMsgMessengerMsgAdded; a deletion
// leaves the cache and is announced with TMsgMessengerMsgDelete; a cache-clear order is announced
// with TMsgMessengerClearCache. The messages go out on the default message manager with the
// connection as sender.
//
// The program installs it once before it switches the messenger's broker connection on (the main
// bar does, when it starts the messenger); installing again changes nothing.

namespace varnok {

void InstallMessengerMsgSink();

}  // namespace varnok
