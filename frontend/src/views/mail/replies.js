// What the reply, reply-all and forward buttons hand to the compose window. The reading pane and
// the enlarged reader build them differently. Pure.

function splitAddresses(text, separators) {
  return String(text ?? "")
    .split(separators)
    .map((part) => part.trim())
    .filter(Boolean);
}

function withoutOwn(addresses, ownEmail) {
  const own = String(ownEmail ?? "").trim().toLowerCase();
  return own ? addresses.filter((address) => !address.toLowerCase().includes(own)) : addresses;
}

function replySubject(subject) {
  const text = String(subject ?? "");
  return text.startsWith("Re:") ? text : `Re: ${text}`;
}

/**
 * The reading pane's replies.
 * @param {"reply"|"replyAll"|"forward"} kind
 * @param {object} message
 * @param {string} ownEmail  the current account's address
 */
function paneReply(kind, message, ownEmail) {
  const quote = String(message?.text ?? "");
  if (kind === "forward") {
    return { to: "", subject: `Tr: ${message?.subject ?? ""}`, isReply: true, quote };
  }
  const options = { to: String(message?.from ?? ""), subject: replySubject(message?.subject), isReply: true, quote };
  if (kind === "replyAll") {
    options.cc = withoutOwn(splitAddresses(message?.to, /[,;]/), ownEmail).join(", ");
  }
  return options;
}

/**
 * The enlarged reader's replies: reply-all writes to the sender and every recipient (no copy),
 * and a forward is a new message.
 */
function enlargedReply(kind, message, ownEmail) {
  const quote = String(message?.text ?? "");
  const subject = String(message?.subject ?? "");
  if (kind === "forward") {
    return { to: "", subject: subject.startsWith("Tr:") ? subject : `Tr: ${subject}`, isReply: false, quote };
  }
  if (kind === "replyAll") {
    const everyone = [String(message?.from ?? "").trim(), ...splitAddresses(message?.to, /,/)].filter(Boolean);
    const to = withoutOwn([...new Set(everyone)], ownEmail).join(", ");
    return { to, subject: replySubject(subject), isReply: true, quote };
  }
  return { to: String(message?.from ?? ""), subject: replySubject(subject), isReply: true, quote };
}

export { enlargedReply, paneReply };
