velmor { ["type"] = "EditorAction", name = "Mixer Screenshot",
	author = "Praxel",
	description = [[Saves a picture of the mixer's strips as a PNG image in the session's folder.]] }

function factory () return function ()
	if not Session then return end
	local folder = Session:path ()
	if string.sub (folder, -1) ~= "/" then folder = folder .. "/" end
	-- the first free name: mixer-1.png, mixer-2.png, ...
	local n = 1
	local path
	repeat
		path = folder .. "mixer-" .. n .. ".png"
		local taken = false
		if io then
			local f = io.open (path, "r")
			if f then f:close () taken = true end
		end
		n = n + 1
	until not taken or n > 999
	VelmorUI.mixer_screenshot (path)
	print ("Mixer screenshot: " .. path)
end end

function icon (params) return function (ctx, width, height, fg)
	-- three fader tracks with their knobs
	local r = ((fg >> 24) & 255) / 255
	local g = ((fg >> 16) & 255) / 255
	local b = ((fg >> 8) & 255) / 255
	ctx:set_source_rgba (r, g, b, 1)
	ctx:set_line_width (math.max (1, width / 16))
	for i = 1, 3 do
		local x = math.floor (width * i / 4) + 0.5
		ctx:move_to (x, height * 0.15)
		ctx:line_to (x, height * 0.85)
		ctx:stroke ()
		local y = height * (0.25 + 0.2 * ((i * 7) % 3))
		ctx:rectangle (x - width / 10, y - height / 16, width / 5, height / 8)
		ctx:fill ()
	end
end end
