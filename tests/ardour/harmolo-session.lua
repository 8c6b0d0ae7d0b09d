-- Drives Harmolo in a real Ardour session without a screen (run by ardour7-lua from
-- ardour-session-test.sh). HARMOLO_STEP says which step: "create" makes the session, sets every
-- parameter through Ardour's parameter API in Ardour's own units and saves; "check" reopens it,
-- checks every parameter as Ardour and as the stored chunk see it, and saves it again.
-- HARMOLO_FORMAT "lv2" drives the LV2 bundle instead of the VST 2 library: its control ports in
-- the parameters' own units, and the state lilv stores in the session's plug-in folder.
-- HARMOLO_FORMAT "vst3" drives the VST 3 bundle: its parameters in their own units (the hidden
-- MIDI-mapping ones after them), its component state inside Ardour's preset container.
-- Any failure ends the process with exit code 1 and one line saying what differed.

local step = os.getenv ("HARMOLO_STEP")
local session_dir = os.getenv ("HARMOLO_SESSION_DIR")
local session_name = os.getenv ("HARMOLO_SESSION_NAME")
local lv2 = os.getenv ("HARMOLO_FORMAT") == "lv2"
local vst3 = os.getenv ("HARMOLO_FORMAT") == "vst3"
local chunk_only = os.getenv ("HARMOLO_CHUNK_ONLY") == "1"
-- The VST unique ID "kl05" as Ardour writes it, the LV2 plug-in's URI, or the VST 3 class id.
local plugin_id = lv2 and "http://kelvane.com/plugins/harmolo" or vst3 and "045690D1A7C34D858404CFD0BC67C89A" or "1802252341"
local plugin_type = lv2 and ARDOUR.PluginType.LV2 or vst3 and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LXVST
-- Ardour numbers an LV2 plug-in's parameters by port: the control inputs follow four other ports.
local first_port = lv2 and 4 or 0
local track_name = "Chords"

local function fail (text)
	io.stderr:write ("FAILED: " .. text .. "\n")
	os.exit (1)
end

-- ---- the values: every parameter in its own units, each one a short binary fraction of its
-- range so that 0..1 and back are exact ------------------------------------------------------

local kinds = {
	{ " Start", 0, 1000 }, { " Start Random", 0, 1000 }, { " End", 0, 1000 },
	{ " End Random", 0, 1000 }, { " Velocity Scale", -100, 100 }, { " Velocity Random", 0, 200 },
}
local rows = {
	-- Start, Start Random, End, End Random, Velocity Scale, Velocity Random
	{ 125, 875, 0,    375, -75, 0 },
	{ 250, 750, 250,  500, -25, 50 },
	{ 375, 625, 500,  625, 25,  100 },
	{ 500, 500, 750,  750, 75,  150 },
	{ 625, 375, 1000, 875, 100, 200 },
}
local params = {} -- index + 1 -> { name, min, max, value }
for r = 1, 5 do
	for k = 1, 6 do
		local kind = kinds[k]
		params[#params + 1] = { name = "Note" .. r .. kind[1], min = kind[2], max = kind[3], value = rows[r][k] }
	end
end
params[#params + 1] = { name = "Transpose", min = -36, max = 36, value = -18 }
-- The settings after them, stored in the state's tail rather than its plug-in section.
params[#params + 1] = { name = "Delay Unit", min = 0, max = 1, value = 1, tail = true }
params[#params + 1] = { name = "Strum", min = 0, max = 4, value = 3, tail = true }
params[#params + 1] = { name = "Program Change Slots", min = 0, max = 1, value = 1, tail = true }

local function approx (a, b) return math.abs (a - b) < 1e-6 end

-- ---- the plug-in in the session -----------------------------------------------------------

local function harmolo_insert ()
	local route = Session:route_by_name (track_name)
	if route:isnil () then fail ("no track named " .. track_name) end
	local proc = route:nth_plugin (0)
	if proc:isnil () then fail ("the track holds no plug-in") end
	local plugin = proc:to_insert ():plugin (0)
	if plugin:unique_id () ~= plugin_id then fail ("the track's plug-in is " .. plugin:name ()) end
	return proc, plugin
end

-- Ardour's range of parameter i; the value a user enters in Ardour is in this range.
local function ardour_range (plugin, i)
	local _, t = plugin:get_parameter_descriptor (first_port + i, ARDOUR.ParameterDescriptor ())
	return t[2].lower, t[2].upper
end

-- p.value (in the parameter's own units) as Ardour's slider has it.
local function in_ardour_units (plugin, i, p)
	local lower, upper = ardour_range (plugin, i)
	return lower + (p.value - p.min) / (p.max - p.min) * (upper - lower)
end

local function check_names_and_ranges (plugin)
	local count = plugin:parameter_count ()
	-- Ardour lists a VST 3 plug-in's hidden MIDI-mapping parameters after ours (not all of them).
	if count ~= first_port + #params and not (vst3 and count > #params) then fail ("parameter count " .. count) end
	if vst3 and count > #params then
		print ("hidden parameters listed by Ardour: " .. (count - #params) .. ", from '" .. plugin:parameter_label (#params) ..
			"' to '" .. plugin:parameter_label (count - 1) .. "'")
	end
	for i, p in ipairs (params) do
		local name = plugin:parameter_label (first_port + i - 1)
		if name ~= p.name then fail ("parameter " .. (i - 1) .. " is named '" .. name .. "'") end
		-- The VST 2 setParameter takes 0..1; LV2 ports and VST 3 plain values are in the parameter's own units.
		local lower, upper = ardour_range (plugin, i - 1)
		local want_lower, want_upper = 0, 1
		if lv2 or vst3 then want_lower, want_upper = p.min, p.max end
		if lower ~= want_lower or upper ~= want_upper then fail (p.name .. ": Ardour's range is " .. lower .. ".." .. upper) end
	end
end

-- Both sides: Ardour's control (what its sliders and automation show, and the copy it stores)
-- and the plug-in's own getParameter.
local function check_ardour_values (proc, plugin, when)
	local automatable = proc:to_insert ():to_automatable ()
	for i, p in ipairs (params) do
		local want = in_ardour_units (plugin, i - 1, p)
		local control = automatable:automation_control (
			Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, first_port + i - 1), false)
		if control:isnil () then fail ("Ardour has no control for " .. p.name) end
		local shown = control:get_value ()
		if not approx (shown, want) then fail (when .. ": " .. p.name .. " is " .. shown .. " in Ardour, not " .. want) end
		local plugin_side = ARDOUR.LuaAPI.get_processor_param (proc, i - 1)
		if not approx (plugin_side, want) then
			fail (when .. ": " .. p.name .. " is " .. plugin_side .. " in the plug-in, not " .. want)
		end
	end
end

-- ---- the stored chunk, read from the saved session file -------------------------------------

local base64_digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

local function base64_decode (text)
	text = text:gsub ("[^%w%+/]", "")
	local out, bits, nbits = {}, 0, 0
	for c in text:gmatch (".") do
		bits = (bits << 6) | (base64_digits:find (c, 1, true) - 1)
		nbits = nbits + 6
		if nbits >= 8 then
			nbits = nbits - 8
			out[#out + 1] = string.char ((bits >> nbits) & 0xFF)
		end
	end
	return table.concat (out)
end

-- The LV2 state: the plug-in's property in the state.ttl of the folder the session names.
local function stored_lv2_state (xml)
	local id, dir = xml:match ('<Processor id="(%d+)"[^>]*type="lv2".-<lv2 [^>]*state%-dir="([^"]+)"')
	if not id then fail ("the session names no LV2 state folder") end
	local ttl = ARDOUR.LuaAPI.file_get_contents (
		ARDOUR.LuaAPI.build_filename (session_dir, "plugins", id, dir, "state.ttl"))
	local text = ttl:match ('<http://kelvane.com/plugins/harmolo#state>%s*"""(.-)"""')
	if not text then fail ("the LV2 state holds no Harmolo state") end
	return base64_decode (text)
end

-- Ardour keeps a VST 3 plug-in's state as a preset container: "VST3", a version, the class id,
-- the offset of a list of chunks ("Comp" the component's state, "Cont" the controller's).
local function component_state (container)
	if container:sub (1, 4) ~= "VST3" then fail ("the stored VST 3 state is no preset container") end
	local list = string.unpack ("<i8", container, 41) + 1
	if container:sub (list, list + 3) ~= "List" then fail ("the preset container has no chunk list") end
	local count, pos = string.unpack ("<i4", container, list + 4)
	for _ = 1, count do
		local id, offset, size
		id, offset, size, pos = string.unpack ("<c4i8i8", container, pos)
		if id == "Comp" then return container:sub (offset + 1, offset + size) end
	end
	fail ("the preset container holds no component state")
end

local function stored_chunk ()
	local file = ARDOUR.LuaAPI.build_filename (session_dir, session_name .. ".ardour")
	local xml = ARDOUR.LuaAPI.file_get_contents (file)
	if lv2 then return stored_lv2_state (xml) end
	local chunks = {}
	for c in xml:gmatch ("<chunk[^>]*>(.-)</chunk>") do chunks[#chunks + 1] = c end
	if #chunks ~= 1 then fail ("the session file holds " .. #chunks .. " chunks") end
	if vst3 then return component_state (base64_decode (chunks[1])) end
	return base64_decode (chunks[1])
end

-- A reader over the state: bank framing, "mest" container, then the tagged value stream.
local function state_reader (bytes)
	local pos = 1
	local r = {}
	function r.byte () local b = bytes:byte (pos); pos = pos + 1; return b end
	function r.expect (tag)
		local b = r.byte ()
		if b ~= tag then fail (string.format ("stored state: tag %s at byte %d, expected %d", tostring (b), pos - 1, tag)) end
	end
	function r.u32 () local v; v, pos = string.unpack ("<I4", bytes, pos); return v end
	function r.text ()
		local tag = r.byte ()
		local length
		if tag == 0x06 then length = r.byte ()
		elseif tag == 0x0C or tag == 0x14 then length = r.u32 ()
		elseif tag == 0x12 then length = 2 * r.u32 ()
		else fail ("stored state: text tag " .. tostring (tag)) end
		pos = pos + length
	end
	-- A real: the 10-byte x87 extended form (64-bit significand, then sign and exponent).
	function r.real ()
		r.expect (0x05)
		local significand, top
		significand, top, pos = string.unpack ("<I8I2", bytes, pos)
		if significand == 0 then return 0 end
		local exponent = (top & 0x7FFF) - 16383
		local value = (significand >> 11) * 2.0 ^ (exponent - 52)
		return (top & 0x8000) ~= 0 and -value or value
	end
	function r.check_framing ()
		-- A VST 2 host stores the bank chunk; LV2's and VST 3's state hold the program chunk itself.
		local framing = (lv2 or vst3) and 0 or 4
		if framing > 0 then
			local bank_length = r.u32 ()
			if bank_length ~= #bytes - 4 then fail ("stored state: bank length " .. bank_length) end
		end
		if bytes:sub (pos, pos + 3) ~= "mest" then fail ("stored state: no mest container") end
		pos = pos + 4
		if r.u32 () ~= #bytes - 8 - framing then fail ("stored state: container length") end
		if bytes:sub (pos, pos + 3) ~= "TPF0" then fail ("stored state: no TPF0 signature") end
		pos = pos + 4
	end
	return r
end

-- The values the plug-in wrote, in the parameters' own units, in parameter order.
local function stored_values (bytes)
	local r = state_reader (bytes)
	r.check_framing ()
	r.expect (0x01)
	for _ = 1, 4 do r.text () end -- version, preset name, two reserved texts
	r.expect (0x00)
	r.expect (0x01) -- plug-in section
	r.expect (0x01) -- note rows
	local values = {}
	for _ = 1, 5 do
		r.expect (0x01)
		for _ = 1, 6 do values[#values + 1] = r.real () end
		r.expect (0x00)
	end
	r.expect (0x00)
	r.expect (0x01)
	r.real () -- octave switch
	values[#values + 1] = r.real () -- Transpose
	return values
end

local function check_stored_values (when)
	local values = stored_values (stored_chunk ())
	for i, p in ipairs (params) do
		if not p.tail and values[i] ~= p.value then
			fail (when .. ": the stored chunk holds " .. tostring (values[i]) .. " for " .. p.name .. ", not " .. p.value)
		end
	end
end

local function save ()
	-- An LV2 or VST 3 plug-in takes its values in its next processing cycle.
	if lv2 or vst3 then ARDOUR.LuaAPI.usleep (300000) end
	Session:save_state ("", false, false, false)
end

-- ---- the steps ------------------------------------------------------------------------------

local function create ()
	AudioEngine:set_backend ("None (Dummy)", "", "")
	local s = create_session (session_dir, session_name, 48000)
	if not s then fail ("Ardour could not create the session") end
	local tracks = Session:new_midi_track (
		ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1), ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
		false, ARDOUR.PluginInfo (), nil, nil, 1, track_name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size () ~= 1 then fail ("Ardour made no MIDI track") end
	local proc = ARDOUR.LuaAPI.new_plugin (Session, plugin_id, plugin_type, "")
	if proc:isnil () then fail ("Ardour does not know the plug-in (did the scan find it?)") end
	tracks:front ():add_processor_by_index (proc, 0, nil, true)
	local _, plugin = harmolo_insert ()
	check_names_and_ranges (plugin)
	for i, p in ipairs (params) do
		if not ARDOUR.LuaAPI.set_processor_param (proc, i - 1, in_ardour_units (plugin, i - 1, p)) then
			fail ("Ardour refused a value for " .. p.name)
		end
	end
	check_ardour_values (proc, plugin, "after setting")
	save ()
	check_stored_values ("first save")
	close_session ()
end

local function check ()
	AudioEngine:set_backend ("None (Dummy)", "", "")
	local s = load_session (session_dir, session_name)
	if not s then fail ("Ardour could not load the session") end
	local proc, plugin = harmolo_insert ()
	check_names_and_ranges (plugin)
	-- Without its own copies Ardour shows an LV2 plug-in's ports at their defaults: only the
	-- plug-in itself holds the values then, in its state.
	if not (lv2 and chunk_only) then check_ardour_values (proc, plugin, "after reopening") end
	save ()
	check_stored_values ("saved again")
	close_session ()
end

if step == "create" then create ()
elseif step == "check" then check ()
else fail ("unknown step " .. tostring (step)) end
