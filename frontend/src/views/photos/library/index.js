// The photo library registers itself as the photo view's host for its first three modes.
import { registerLibraryHost } from "../library-host.js";
import { createLibraryHost } from "./host.js";
import "./library.css";

registerLibraryHost(createLibraryHost);
